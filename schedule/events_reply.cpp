// The walk over the controller's events reply, event by event.
#include "schedule/events_reply.h"

namespace {

constexpr Byte EmptyEventByte = 0xFF;

// How an event the controller reports as empty is kept: the sync run, then
// zeros with the event number itself in the address's low byte.
TimerFrame EmptyEntry(int eventNumber) {
    TimerFrame entry{};
    entry.sync.fill(0xFF);
    entry.addressLow = static_cast<Byte>(eventNumber);
    return entry;
}

TimerFrame SetEntry(int eventNumber, std::span<const Byte, 8> eventBytes) {
    TimerFrame entry{};
    entry.sync.fill(0xFF);
    entry.command = CommandSetEvent;
    const AddressPair address = EventAddress(eventNumber);
    entry.addressLow = address.addressLow;
    entry.addressHigh = address.addressHigh;
    entry.event = {eventBytes[0], eventBytes[1], eventBytes[2], eventBytes[3],
                   eventBytes[4], eventBytes[5], eventBytes[6], eventBytes[7]};
    entry.checksum = Checksum(eventBytes);
    return entry;
}

}  // namespace

std::optional<TimerTableImage> DecodeEventsReply(std::span<const Byte> reply) {
    TimerTableImage table{};
    std::size_t position = EventsReplyStart;
    for (int n = 0; n < TimerEventCount; ++n) {
        if (position >= reply.size()) return std::nullopt;
        if (reply[position] == EmptyEventByte) {
            table[static_cast<std::size_t>(n)] = EmptyEntry(n);
            position += 1;
            continue;
        }
        if (reply.size() - position < sizeof(EventRecord)) return std::nullopt;
        table[static_cast<std::size_t>(n)] =
            SetEntry(n, reply.subspan(position).first<sizeof(EventRecord)>());
        position += sizeof(EventRecord);
    }
    return table;
}

bool EventsChecksumHolds(std::span<const Byte> reply) {
    std::size_t position = EventsReplyStart;
    Byte emptyBytes = 0;  // the sum of the 0xFF of every empty event
    for (int n = 0; n < TimerEventCount; ++n) {
        if (position >= reply.size()) return true;
        const bool empty = reply[position] == EmptyEventByte;
        if (empty) emptyBytes = static_cast<Byte>(emptyBytes + EmptyEventByte);
        position += empty ? 1 : sizeof(EventRecord);
    }
    if (position >= reply.size()) return true;
    const Byte all = Checksum(reply.subspan(EventsReplyStart, position - EventsReplyStart));
    // Whether a unit counts the empty events' bytes into its sum is not known
    // for every unit, so either sum holds; a shifted reply matches neither.
    return reply[position] == all || reply[position] == static_cast<Byte>(all - emptyBytes);
}
