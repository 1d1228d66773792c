#include "link/timer_table.h"

#include <cstring>

std::array<TimerFrame, TimerEventCount> TimerTable{};
bool EventsChanged = false;

TimerFrameBytes ToBytes(const TimerFrame& frame) {
    TimerFrameBytes bytes;
    std::memcpy(bytes.data(), &frame, bytes.size());
    return bytes;
}

TimerFrame FrameFromBytes(const TimerFrameBytes& bytes) {
    TimerFrame frame;
    std::memcpy(&frame, bytes.data(), bytes.size());
    return frame;
}

std::array<Byte, 8> ToBytes(const EventRecord& record) {
    std::array<Byte, 8> bytes;
    std::memcpy(bytes.data(), &record, bytes.size());
    return bytes;
}

Byte EventChecksum(const EventRecord& record) {
    return Checksum(ToBytes(record));
}
