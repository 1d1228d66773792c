// Timers > Upload from CP290 and Timers > Download to CP290.
#include "schedule/upload_download.h"

#include <algorithm>

#include "app/activity_log.h"
#include "link/exchange.h"
#include "link/reply_decoding.h"
#include "schedule/events_reply.h"

void UploadTimers(HWND client) {
    Cp290Request request;
    request.command = CommandQueryEvents;
    SendCommand(request, KindQueryEvents);
    // Nothing came: the exchange has said so, and the schedule stays as it was.
    if (ReplyLength == 0) return;
    const std::size_t received = std::min(ReplyLength, ReplyBuffer.size());
    const std::span<const Byte> reply(ReplyBuffer.data(), received);
    // Line noise long enough for the walk would otherwise become the schedule.
    if (!StartsLikeAReply(reply)) {
        AppendLog(client, BadReplyText);
        return;
    }
    const std::optional<TimerTableImage> uploaded = DecodeEventsReply(reply);
    if (!uploaded) {
        AppendLog(client, "Incomplete reply from CP290\n");
        return;
    }
    // A report the controller sent of its own inside the reply shifts the walk:
    // the checksum after the events shows it, and the schedule stays.
    if (!EventsChecksumHolds(reply)) {
        AppendLog(client, BadReplyText);
        return;
    }
    TimerTable = *uploaded;
    AppendLog(client, "Timers uploaded from CP290\n");
    EventsChanged = true;
}

void DownloadTimers(HWND client) {
    for (int n = 0; n < TimerEventCount; ++n) {
        const TimerFrame frame = TimerTable[static_cast<std::size_t>(n)];
        if (frame.command != CommandSetEvent) continue;
        SendCommand(frame, KindSendFrame);
        // An unanswered event ends the download: the exchange has reported it, and
        // the events after it would only wait for a controller that is not there.
        if (ReplyLength == 0) return;
        AppendLog(client, FormatText("Event  %d  downloaded\n", n));
    }
    AppendLog(client, "Timers downloaded to CP290\n");
}
