#include "link/queries.h"

#include <algorithm>
#include <ctime>

#include "link/ask_events.h"
#include "link/command_scope.h"
#include "link/events_reply.h"
#include "link/exchange.h"
#include "link/reply_decoding.h"
#include "link/reply_shape.h"
#include "link/reply_verdict.h"
#include "log/format_text.h"
#include "log/printable_text.h"

namespace {

// Sends the clock request and reports the text made from a reply that came
// whole and in range.
ReplyVerdict ReportClockReply(ControllerLink& link,
                              std::optional<std::string> (*text)(std::span<const Byte>)) {
    const CommandScope scope(link);
    Cp290Request request;
    request.commandByte = CommandQueryClock;
    const ExchangeResult result = SendCommand(link, request, KindQueryClock);
    const ReplyVerdict verdict = VerdictReported(link, KindQueryClock, result);
    if (verdict != ReplyVerdict::Answered) return verdict;
    if (const std::optional<std::string> reported = text(result.reply)) ReportText(link, *reported);
    return verdict;
}

}  // namespace

ReplyVerdict SetClock(ControllerLink& link) {
    const CommandScope scope(link);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Cp290Request request;
    request.hour = local.tm_hour;
    request.minute = local.tm_min;
    request.clockDay = WeekdayBits(local.tm_wday);
    // Only the controller's acknowledgement says it took the time.
    const ReplyVerdict verdict =
        VerdictReported(link, KindSetClock, SendCommand(link, request, KindSetClock));
    if (verdict != ReplyVerdict::Answered) return verdict;
    ReportText(link, FormatText("Day = %d, Hour = %d, Minute = %d\n", local.tm_wday, local.tm_hour,
                                local.tm_min));
    return verdict;
}

ReplyVerdict QueryTime(ControllerLink& link) {
    return ReportClockReply(link, ClockTimeText);
}

ReplyVerdict QueryBaseHouse(ControllerLink& link) {
    return ReportClockReply(link, BaseHouseText);
}

void ReportProfile(ControllerLink& link, std::string_view baseHouse, std::string_view baseComm) {
    // Both come from the profile, which anyone may have edited: a control byte
    // there is shown, never written raw into the log.
    ReportText(link, FormatText("Profile Base House Code = %s Base Communications Port = %s\n",
                                PrintableText(baseHouse).c_str(), PrintableText(baseComm).c_str()));
}

ReplyVerdict QueryEvents(ControllerLink& link) {
    return QueryEventsWithDays(link, nullptr, AskOnce);
}

ReplyVerdict QueryEventsWithDays(ControllerLink& link, EventDayWords dayWords, int tries) {
    const EventsAnswer answer = AskForEvents(link, tries);
    // Only a reply that counts gives events: a failed one made them up.
    if (answer.verdict != ReplyVerdict::Answered) return answer.verdict;
    for (const std::string& line : EventsReportLines(answer.result.reply, dayWords))
        ReportText(link, line);
    return answer.verdict;
}
