// Timers > Upload from CP290 and Timers > Download to CP290.
#include "schedule/upload_download.h"

#include <algorithm>

#include "link/exchange.h"
#include "link/frames.h"
#include "link/line_command.h"
#include "link/reply_decoding.h"
#include "link/reply_verdict.h"
#include "log/format_text.h"
#include "schedule/events_reply.h"

std::optional<TimerTableImage> ReadControllerEvents() {
    const LineCommand command;
    Cp290Request request;
    request.command = CommandQueryEvents;
    const ExchangeResult result = SendCommand(request, KindQueryEvents);
    const std::span<const Byte> reply = result.reply;
    // Nothing came: the exchange has said so.
    if (reply.empty()) return std::nullopt;
    // Line noise long enough for the walk would otherwise become the schedule.
    if (!StartsLikeAReply(reply)) {
        ReportText(BadReplyText);
        return std::nullopt;
    }
    const std::optional<TimerTableImage> uploaded = DecodeEventsReply(reply);
    // A read cut off by its bound never gives the schedule, even when all its
    // events had come: their checksum had not.
    const bool cutByBound = result.end == ReplyEnd::Bound && !EventsReplyWhole(reply);
    if (!uploaded || (cutByBound && EventsChecksumHolds(reply))) {
        ReportText(IncompleteReplyText);
        return std::nullopt;
    }
    // A report the controller sent of its own inside the reply shifts the walk:
    // the checksum after the events shows it.
    if (!EventsChecksumHolds(reply)) {
        ReportText(BadReplyText);
        return std::nullopt;
    }
    return uploaded;
}

void UploadTimers() {
    // A reply that is not the controller's whole table leaves the schedule as it was.
    const std::optional<TimerTableImage> uploaded = ReadControllerEvents();
    if (!uploaded) return;
    TimerTable = *uploaded;
    ReportText("Timers uploaded from CP290\n");
    EventsChanged = true;
}

void DownloadTimers() {
    LineCommand command;
    const auto setEvents =
        static_cast<std::size_t>(std::count_if(TimerTable.begin(), TimerTable.end(), IsSetEntry));
    std::size_t sent = 0;
    for (int n = 0; n < TimerEventCount; ++n) {
        const TimerFrame frame = TimerTable[static_cast<std::size_t>(n)];
        if (!IsSetEntry(frame)) continue;
        command.Progress(LinkProgress::Unit::Events, sent, setEvents);
        // An event not acknowledged ends the download, its reason reported: the
        // events after it would only wait for a controller that is not there.
        if (VerdictReported(KindSendFrame, SendCommand(frame, KindSendFrame)) !=
            ReplyVerdict::Answered)
            return;
        ++sent;
        ReportText(FormatText("Event  %d  downloaded\n", n));
    }
    ReportText("Timers downloaded to CP290\n");
}
