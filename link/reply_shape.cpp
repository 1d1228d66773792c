#include "link/reply_shape.h"

#include <algorithm>

#include "schedule/events_reply.h"

namespace {

constexpr std::size_t SyncBytes = 6;

bool SyncAt(std::span<const Byte> reply, std::size_t at) {
    if (reply.size() < at + SyncBytes) return false;
    const std::span<const Byte> sync = reply.subspan(at, SyncBytes);
    return std::all_of(sync.begin(), sync.end(), [](Byte b) { return b == 0xFF; });
}

}  // namespace

bool ReplyIsWhole(CommandKind kind, std::span<const Byte> reply) {
    if (!SyncAt(reply, 0)) return false;
    switch (kind) {
        case KindSetBaseHouse:
        case KindSetClock:
        case KindSetEvent:
        case KindClearEvent:
        case KindSendFrame:
            return reply.size() >= AcknowledgementLength;
        case KindDirect:
            // The acknowledgement, then the unit's report once the powerline
            // transmission is done: waiting for it keeps the report out of the
            // next command's reply.
            return reply.size() >= AcknowledgementLength + UnitReportLength &&
                   SyncAt(reply, AcknowledgementLength);
        case KindQueryClock:
            return reply.size() >= ClockReplyLength;
        case KindQueryEvents:
            return EventsReplyWhole(reply);
    }
    return false;
}

std::size_t LongestWholeReply(CommandKind kind) {
    switch (kind) {
        case KindDirect:
            return AcknowledgementLength + UnitReportLength;
        case KindQueryClock:
            return ClockReplyLength;
        case KindQueryEvents:
            return LongestEventsReply;
        case KindSetBaseHouse:
        case KindSetClock:
        case KindSetEvent:
        case KindClearEvent:
        case KindSendFrame:
            break;
    }
    return AcknowledgementLength;
}
