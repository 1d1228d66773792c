/*
 * Converts timer entries and event records to and from raw bytes, and builds the set and the empty
 * kind of entry. The copies rely on the header's size assertions: with padding in a struct, the
 * bytes would no longer match the frame.
 */
#include "link/timer_table.h"

#include <cstring>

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

EventRecord EventFromBytes(std::span<const Byte, 8> bytes) {
    EventRecord record;
    std::memcpy(&record, bytes.data(), bytes.size());
    return record;
}

Byte EventChecksum(const EventRecord& record) {
    return Checksum(ToBytes(record));
}

TimerFrame SetEventEntry(int eventNumber, const EventRecord& event) {
    TimerFrame entry{};
    entry.sync.fill(0xFF);
    entry.command = CommandSetEvent;
    const AddressPair address = EventAddress(eventNumber);
    entry.addressLow = address.addressLow;
    entry.addressHigh = address.addressHigh;
    entry.event = event;
    entry.checksum = EventChecksum(event);
    return entry;
}

TimerFrame EmptyEventEntry(int eventNumber) {
    // The braces zero every field, so command stays 0 and IsSetEntry is false for this entry.
    TimerFrame entry{};
    entry.sync.fill(0xFF);
    // The number goes in directly, not through EventAddress; 127, the highest, fits the byte.
    entry.addressLow = static_cast<Byte>(eventNumber);
    return entry;
}
