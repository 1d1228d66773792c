#include "link/queries.h"

#include <algorithm>
#include <ctime>

#include "link/exchange.h"
#include "link/line_command.h"
#include "link/reply_decoding.h"
#include "link/reply_verdict.h"
#include "log/format_text.h"
#include "settings/settings.h"

namespace {

// Sends the clock request; the reply when it came whole and in range.
std::optional<std::span<const Byte>> QueryClockReply() {
    Cp290Request request;
    request.command = CommandQueryClock;
    const ExchangeResult result = SendCommand(request, KindQueryClock);
    if (VerdictReported(KindQueryClock, result) != ReplyVerdict::Answered) return std::nullopt;
    return result.reply;
}

}  // namespace

void SetClock() {
    const LineCommand command;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Cp290Request request;
    request.hour = local.tm_hour;
    request.minute = local.tm_min;
    request.clockDay = WeekdayBits(local.tm_wday);
    // Only the controller's acknowledgement says it took the time.
    if (VerdictReported(KindSetClock, SendCommand(request, KindSetClock)) != ReplyVerdict::Answered)
        return;
    ReportText(FormatText("Day = %d, Hour = %d, Minute = %d\n", local.tm_wday, local.tm_hour,
                          local.tm_min));
}

void QueryTime() {
    const LineCommand command;
    const auto reply = QueryClockReply();
    if (!reply) return;
    if (const std::optional<std::string> text = ClockTimeText(*reply)) ReportText(*text);
}

void QueryBaseHouse() {
    const LineCommand command;
    const auto reply = QueryClockReply();
    if (!reply) return;
    if (const std::optional<std::string> text = BaseHouseText(*reply)) ReportText(*text);
}

void ReportProfile() {
    ReportText(FormatText("Profile Base House Code = %s Base Communications Port = %s\n",
                          BaseHouse.c_str(), BaseComm.c_str()));
}

void QueryEvents() {
    QueryEventsWithDays(nullptr);
}

void QueryEventsWithDays(EventDayWords dayWords) {
    const LineCommand command;
    Cp290Request request;
    request.command = CommandQueryEvents;
    const std::span<const Byte> reply = SendCommand(request, KindQueryEvents).reply;
    // Nothing came: the exchange has said so.
    if (reply.empty()) return;
    if (!StartsLikeAReply(reply)) {
        ReportText(BadReplyText);
        return;
    }
    for (const std::string& line : EventsReportLines(reply, dayWords)) ReportText(line);
}
