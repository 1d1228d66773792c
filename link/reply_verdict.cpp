#include "link/reply_verdict.h"

#include "link/events_reply.h"
#include "link/link_reporter.h"
#include "link/reply_decoding.h"
#include "link/reply_shape.h"

ReplyVerdict VerdictOf(CommandKind kind, const ExchangeResult& result) {
    if (result.end == ReplyEnd::NoPort) return ReplyVerdict::NoPort;
    if (result.end == ReplyEnd::Busy) return ReplyVerdict::Busy;
    const std::span<const Byte> reply = result.reply;
    if (reply.empty()) return ReplyVerdict::NoReply;
    if (!StartsLikeAReply(reply)) return ReplyVerdict::Bad;
    if (result.end == ReplyEnd::Whole) {
        if (kind == KindQueryClock && !ClockReplyInRange(reply)) return ReplyVerdict::Bad;
        return ReplyVerdict::Answered;
    }
    // Shorter than the least a whole reply of the kind holds: cut short on its way.
    const std::size_t least =
        kind == KindQueryEvents ? EventsReplyStart + TimerEventCount : LongestWholeReply(kind);
    return reply.size() < least ? ReplyVerdict::Incomplete : ReplyVerdict::Bad;
}

ReplyVerdict VerdictReported(CommandKind kind, const ExchangeResult& result) {
    const ReplyVerdict verdict = VerdictOf(kind, result);
    if (verdict == ReplyVerdict::Incomplete) ReportText(IncompleteReplyText, ReportKind::Failure);
    if (verdict == ReplyVerdict::Bad) ReportText(BadReplyText, ReportKind::Failure);
    return verdict;
}
