#include "link/queries.h"

#include <algorithm>
#include <ctime>

#include "app/activity_log.h"
#include "link/exchange.h"
#include "link/reply_decoding.h"
#include "settings/settings.h"

namespace {

// The bytes the last exchange brought; the fill after them is never decoded.
std::span<const Byte> Reply() {
    return std::span<const Byte>(ReplyBuffer.data(), std::min(ReplyLength, ReplyBuffer.size()));
}

// Sends the clock request; true when the reply reached the base house code byte.
bool QueryClockReply(HWND client) {
    Cp290Request request;
    request.command = CommandQueryClock;
    SendCommand(request, KindQueryClock);
    if (ReplyLength > 0 && !StartsLikeAReply(Reply())) {
        AppendLog(client, BadReplyText);
        return false;
    }
    if (ReplyLength >= ClockReplyEnd) return true;
    if (ReplyLength > 0) AppendLog(client, IncompleteReplyText);
    return false;  // no reply at all was already reported by the exchange
}

}  // namespace

void SetClock(HWND client) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Cp290Request request;
    request.hour = local.tm_hour;
    request.minute = local.tm_min;
    request.clockDay = WeekdayBits(local.tm_wday);
    SendCommand(request, KindSetClock);
    if (ReplyLength == 0) return;  // the controller did not take it
    AppendLog(client, FormatText("Day = %d, Hour = %d, Minute = %d\n", local.tm_wday, local.tm_hour,
                                 local.tm_min));
}

void QueryTime(HWND client) {
    if (!QueryClockReply(client)) return;
    if (const std::optional<std::string> text = ClockTimeText(Reply())) AppendLog(client, *text);
}

void QueryBaseHouse(HWND client) {
    if (!QueryClockReply(client)) return;
    if (const std::optional<std::string> text = BaseHouseText(Reply())) AppendLog(client, *text);
}

void ReportProfile(HWND client) {
    AppendLog(client, FormatText("Profile Base House Code = %s Base Communications Port = %s\n",
                                 BaseHouse.c_str(), BaseComm.c_str()));
}

void QueryEvents(HWND client) {
    Cp290Request request;
    request.command = CommandQueryEvents;
    SendCommand(request, KindQueryEvents);
    // Nothing came: the exchange has said so.
    if (ReplyLength == 0) return;
    if (!StartsLikeAReply(Reply())) {
        AppendLog(client, BadReplyText);
        return;
    }
    for (const std::string& line : EventsReportLines(Reply())) AppendLog(client, line);
}
