/*
 * Loads a file of fixed-length records and copies the event bytes out of those that hold a timer
 * event. A record's position decides its slot, so skipped records leave gaps and don't shift later
 * ones.
 */
#include "timer_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace cp290sim {
namespace {

constexpr std::size_t kCommandOffset = 16;
constexpr std::size_t kEventOffset = 19;

}  // namespace

EventSlots eventsFromTimerFile(std::span<const std::uint8_t> bytes) {
    EventSlots slots{};
    for (std::size_t slot = 0; slot < kEventSlots; ++slot) {
        const std::size_t start = slot * kTimerRecordLength;
        // Slot 2 starts at byte 56 and needs 84 bytes in total; an incomplete last record is
        // ignored.
        if (start + kTimerRecordLength > bytes.size()) break;
        const auto record = bytes.subspan(start, kTimerRecordLength);
        if (record[kCommandOffset] != static_cast<std::uint8_t>(Command::TimerEvent)) continue;
        EventBytes event;
        std::copy_n(record.begin() + kEventOffset, kEventBytes, event.begin());
        if (event[0] != 0) slots[slot] = event;  // mode 0 means the slot is cleared
    }
    return slots;
}

EventSlots loadTimerFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read timer file " + path);
    // Stream buffer iterators deliver raw bytes, without skipping those that look like whitespace.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    return eventsFromTimerFile(bytes);
}

}  // namespace cp290sim
