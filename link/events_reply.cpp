// The walk over the controller's events reply, event by event.
#include "link/events_reply.h"

namespace {

constexpr Byte EmptyEventByte = 0xFF;

}  // namespace

std::optional<TimerTableImage> DecodeEventsReply(std::span<const Byte> reply) {
    TimerTableImage table{};
    const EventsWalk walk = WalkEvents(reply, [&table](int n, std::span<const Byte> eventBytes) {
        table[static_cast<std::size_t>(n)] =
            eventBytes.empty()
                ? EmptyEventEntry(n)
                : SetEventEntry(n, EventFromBytes(eventBytes.first<sizeof(EventRecord)>()));
    });
    // Events past the stop are still zeros in the table, so a partial one is not returned.
    if (walk.walked < TimerEventCount) return std::nullopt;
    return table;
}

EventsWalk WalkEvents(std::span<const Byte> reply, const EventVisitor& visit) {
    EventsWalk walk;
    // The walk starts at EventsReplyStart, so a shorter reply passes no event and the subtraction
    // below cannot wrap.
    while (walk.walked < TimerEventCount && walk.end < reply.size()) {
        // Only an event's first byte is tested; 0xFF later in a set event is plain data.
        const bool empty = reply[walk.end] == EmptyEventByte;
        // A set event cut short is not walked.
        if (!empty && reply.size() - walk.end < sizeof(EventRecord)) break;
        const std::span<const Byte> eventBytes =
            empty ? std::span<const Byte>() : reply.subspan(walk.end, sizeof(EventRecord));
        if (!empty) {
            ++walk.set;
            walk.setSum = static_cast<Byte>(walk.setSum + Checksum(eventBytes));
        }
        if (visit) visit(walk.walked, eventBytes);
        walk.end += empty ? 1 : sizeof(EventRecord);
        ++walk.walked;
    }
    return walk;
}

bool EventsChecksumHolds(std::span<const Byte> reply) {
    const EventsWalk walk = WalkEvents(reply);
    if (walk.walked < TimerEventCount || walk.end >= reply.size() || walk.set == 0) return true;
    const int empty = TimerEventCount - walk.set;
    // Each 0xFF counts as minus one modulo 256, so 126 empty events add 130 to the sum.
    const Byte withEmpties = static_cast<Byte>(walk.setSum + empty * EmptyEventByte);
    return reply[walk.end] == walk.setSum || reply[walk.end] == withEmpties;
}

bool EventsReplyWhole(std::span<const Byte> reply) {
    const EventsWalk walk = WalkEvents(reply);
    // The end test is needed because EventsChecksumHolds also returns true when the checksum byte
    // has not come.
    return walk.walked == TimerEventCount && walk.end < reply.size() && EventsChecksumHolds(reply);
}
