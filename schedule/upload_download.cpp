// Timers > Upload from CP290 and Timers > Download to CP290.
#include "schedule/upload_download.h"

#include <algorithm>

#include "link/events_reply.h"
#include "link/exchange.h"
#include "link/frames.h"
#include "link/line_command.h"
#include "link/reply_decoding.h"
#include "link/reply_shape.h"
#include "link/reply_verdict.h"
#include "log/format_text.h"

std::optional<TimerTableImage> ReadControllerEvents(ReplyVerdict* failure) {
    const auto failed = [failure](ReplyVerdict verdict) -> std::optional<TimerTableImage> {
        if (failure != nullptr) *failure = verdict;
        return std::nullopt;
    };
    const LineCommand command;
    Cp290Request request;
    request.command = CommandQueryEvents;
    const ExchangeResult result = SendCommand(request, KindQueryEvents);
    const std::span<const Byte> reply = result.reply;
    // Nothing came: the exchange has said so.
    if (reply.empty()) return failed(VerdictOf(KindQueryEvents, result));
    // Line noise long enough for the walk would otherwise become the schedule.
    if (!StartsLikeAReply(reply)) {
        ReportText(BadReplyText, ReportKind::Failure);
        return failed(ReplyVerdict::Bad);
    }
    const std::optional<TimerTableImage> uploaded = DecodeEventsReply(reply);
    // A read cut off by its bound never gives the schedule, even when all its
    // events had come: their checksum had not.
    const bool cutByBound = result.end == ReplyEnd::Bound && !EventsReplyWhole(reply);
    if (!uploaded || (cutByBound && EventsChecksumHolds(reply))) {
        ReportText(IncompleteReplyText, ReportKind::Failure);
        return failed(ReplyVerdict::Incomplete);
    }
    // A report the controller sent of its own inside the reply shifts the walk:
    // the checksum after the events shows it.
    if (!EventsChecksumHolds(reply)) {
        ReportText(BadReplyText, ReportKind::Failure);
        return failed(ReplyVerdict::Bad);
    }
    return uploaded;
}

ReplyVerdict UploadTimers(TimerTableImage& table, bool& eventsChanged) {
    // A reply that is not the controller's whole table leaves the schedule as it was.
    ReplyVerdict failure = ReplyVerdict::Bad;
    const std::optional<TimerTableImage> uploaded = ReadControllerEvents(&failure);
    if (!uploaded) return failure;
    table = *uploaded;
    ReportText("Timers uploaded from CP290\n");
    eventsChanged = true;
    return ReplyVerdict::Answered;
}

ReplyVerdict DownloadTimers(const TimerTableImage& table) {
    LineCommand command;
    const auto setEvents =
        static_cast<std::size_t>(std::count_if(table.begin(), table.end(), IsSetEntry));
    std::size_t sent = 0;
    for (int n = 0; n < TimerEventCount; ++n) {
        const TimerFrame frame = table[static_cast<std::size_t>(n)];
        if (!IsSetEntry(frame)) continue;
        command.Progress(LinkProgress::Unit::Events, sent, setEvents);
        // An event not acknowledged ends the download, its reason reported: the
        // events after it would only wait for a controller that is not there.
        const ReplyVerdict verdict =
            VerdictReported(KindSendFrame, SendCommand(frame, KindSendFrame));
        if (verdict != ReplyVerdict::Answered) return verdict;
        ++sent;
        ReportText(FormatText("Event  %d  downloaded\n", n));
    }
    ReportText("Timers downloaded to CP290\n");
    return ReplyVerdict::Answered;
}
