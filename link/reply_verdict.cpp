#include "link/reply_verdict.h"

#include "link/events_reply.h"
#include "link/link_reporter.h"
#include "link/reply_decoding.h"
#include "link/reply_shape.h"

namespace {

// The events reply counts by its bytes alone: every event walked and the
// checksum byte after them holding. A walk that ran short, or that ended where
// the checksum byte never came, was cut; a checksum that fails is a reply that
// a report or noise shifted.
ReplyVerdict EventsVerdict(std::span<const Byte> reply) {
    if (EventsReplyWhole(reply)) return ReplyVerdict::Answered;
    const EventsWalk walk = WalkEvents(reply);
    if (walk.walked < TimerEventCount || walk.end >= reply.size()) return ReplyVerdict::Incomplete;
    return ReplyVerdict::Bad;
}

}  // namespace

ReplyVerdict VerdictOf(CommandKind kind, const ExchangeResult& result) {
    if (result.end == ReplyEnd::NoPort) return ReplyVerdict::NoPort;
    if (result.end == ReplyEnd::Busy) return ReplyVerdict::Busy;
    const std::span<const Byte> reply = result.reply;
    if (reply.empty()) return ReplyVerdict::NoReply;
    if (!StartsLikeAReply(reply)) return ReplyVerdict::Bad;
    if (kind == KindQueryEvents) return EventsVerdict(reply);
    if (result.end == ReplyEnd::Whole) {
        if (kind == KindQueryClock && !ClockReplyInRange(reply)) return ReplyVerdict::Bad;
        return ReplyVerdict::Answered;
    }
    // Shorter than a whole reply of the kind: cut short on its way.
    return reply.size() < LongestWholeReply(kind) ? ReplyVerdict::Incomplete : ReplyVerdict::Bad;
}

ReplyVerdict VerdictReported(ControllerLink& link, CommandKind kind, const ExchangeResult& result) {
    const ReplyVerdict verdict = VerdictOf(kind, result);
    if (verdict == ReplyVerdict::Incomplete)
        ReportText(link, IncompleteReplyText, ReportKind::Failure);
    if (verdict == ReplyVerdict::Bad) ReportText(link, BadReplyText, ReportKind::Failure);
    return verdict;
}
