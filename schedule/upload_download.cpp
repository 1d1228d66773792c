// Timers > Upload from CP290 and Timers > Download to CP290.
#include "schedule/upload_download.h"

#include <algorithm>

#include "link/ask_events.h"
#include "link/command_scope.h"
#include "link/events_reply.h"
#include "link/exchange.h"
#include "link/frames.h"
#include "link/reply_decoding.h"
#include "link/reply_shape.h"
#include "link/reply_verdict.h"
#include "log/format_text.h"

std::optional<TimerTableImage> ReadControllerEvents(ControllerLink& link, ReplyVerdict* failure,
                                                    int tries) {
    const EventsAnswer answer = AskForEvents(link, tries);
    std::optional<TimerTableImage> held;
    // Only a reply that counts, its checksum holding, becomes a schedule.
    if (answer.verdict == ReplyVerdict::Answered) held = DecodeEventsReply(answer.result.reply);
    if (!held && failure != nullptr)
        *failure = answer.verdict == ReplyVerdict::Answered ? ReplyVerdict::Bad : answer.verdict;
    return held;
}

ReplyVerdict UploadTimers(ControllerLink& link, TimerTableImage& table, bool& eventsChanged,
                          int tries) {
    // A reply that is not the controller's whole table leaves the schedule as it was.
    ReplyVerdict failure = ReplyVerdict::Bad;
    const std::optional<TimerTableImage> uploaded = ReadControllerEvents(link, &failure, tries);
    if (!uploaded) return failure;
    table = *uploaded;
    ReportText(link, "Timers uploaded from CP290\n");
    eventsChanged = true;
    return ReplyVerdict::Answered;
}

ReplyVerdict DownloadTimers(ControllerLink& link, const TimerTableImage& table) {
    CommandScope scope(link);
    const auto setEvents =
        static_cast<std::size_t>(std::count_if(table.begin(), table.end(), IsSetEntry));
    std::size_t sent = 0;
    FrameRun run;
    for (int n = 0; n < TimerEventCount; ++n) {
        const TimerFrame frame = table[static_cast<std::size_t>(n)];
        if (!IsSetEntry(frame)) continue;
        scope.Progress(LinkProgress::Unit::Events, sent, setEvents);
        run.nextFollows = sent + 1 < setEvents;
        // An event not acknowledged ends the download, its reason reported: the
        // events after it would only wait for a controller that is not there.
        const ReplyVerdict verdict =
            VerdictReported(link, KindSendFrame, SendCommand(link, frame, KindSendFrame, &run));
        if (verdict != ReplyVerdict::Answered) return verdict;
        ++sent;
        ReportText(link, FormatText("Event  %d  downloaded\n", n));
    }
    ReportText(link, "Timers downloaded to CP290\n");
    return ReplyVerdict::Answered;
}
