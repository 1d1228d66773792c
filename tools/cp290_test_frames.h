// Frames as the program sends them, built by hand for tests: a run of 0xFF
// sync bytes, the command byte, its data and, where the command has one, the
// checksum (low byte of the sum), computed here independently of the simulator.
#pragma once

#include <cstdint>
#include <vector>

namespace cp290sim::testframes {

using Bytes = std::vector<std::uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes syncRun(std::size_t n = 16) {
    return Bytes(n, 0xFF);
}

inline std::uint8_t sumOf(const Bytes& bytes) {
    unsigned sum = 0;
    for (std::uint8_t b : bytes) sum += b;
    return static_cast<std::uint8_t>(sum);
}

inline Bytes withSum(Bytes head, const Bytes& covered) {
    head = head + covered;
    head.push_back(sumOf(covered));
    return head;
}

// The program follows the house byte with a 0x00.
inline Bytes baseHouseFrame(std::uint8_t house) {
    return syncRun() + Bytes{0, house, 0x00};
}

inline Bytes directFrame(std::uint8_t levelAndFunction, std::uint8_t house, std::uint8_t units9to16,
                         std::uint8_t units1to8, std::size_t sync = 16) {
    return withSum(syncRun(sync) + Bytes{1}, {levelAndFunction, house, units9to16, units1to8});
}

inline Bytes clockFrame(int hour, int minute, std::uint8_t day) {
    return withSum(syncRun() + Bytes{2},
                   {static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(hour), day});
}

inline Bytes eventFrame(int slot, const Bytes& event) {
    const int address = slot * 8;
    return withSum(syncRun() + Bytes{3, static_cast<std::uint8_t>(address & 0xFF),
                                     static_cast<std::uint8_t>(address >> 8)},
                   event);
}

inline Bytes requestClockFrame() {
    return syncRun() + Bytes{4};
}
inline Bytes requestEventsFrame() {
    return syncRun() + Bytes{5};
}

// Six 0xFF bytes and the status byte open every reply.
inline Bytes replyHeader(std::uint8_t status) {
    return Bytes(6, 0xFF) + Bytes{status};
}

}  // namespace cp290sim::testframes
