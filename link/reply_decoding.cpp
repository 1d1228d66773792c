// Decoding the controller's replies at their fixed offsets into report texts.
#include "link/reply_decoding.h"

#include "link/encodings.h"
#include "link/event_names.h"
#include "link/events_reply.h"
#include "link/timer_table.h"
#include "log/format_text.h"

namespace {

// The clock reply's day byte holds one weekday bit.
std::string ClockDayText(Byte day) {
    const char* name = day == DayEveryday ? nullptr : DayBitsName(day);
    return std::string(name != nullptr ? name : "Bad day") + "\n";
}

// The report names a single day or Everyday; any other set of days is "Bad day".
const char* EventDayText(Byte mode, Byte days) {
    if (days == 0) return OneTimeDayName(mode);
    const char* name = DayBitsName(days);
    return name != nullptr ? name : "Bad day";
}

// The low bit tells Normal from Security whatever one-time flags ride along;
// only a mode byte of zero reads as "Clear".
const char* ModeText(Byte mode) {
    const auto kind = static_cast<Byte>(mode & 0x09);
    if (kind == ModeNormal || kind == ModeSecurity) return ModeName(kind);
    if (mode == ModeCleared) return ModeName(ModeCleared);
    return "Bad mode";
}

const char* FunctionText(Byte levelFunction) {
    const char* name = FunctionName(levelFunction & 0x0F);
    return name != nullptr ? name : "Bad stat";
}

}  // namespace

std::optional<bool> ClockSetInReply(std::span<const Byte> reply) {
    if (reply.size() <= ReplyStatusAt) return std::nullopt;
    for (std::size_t i = 0; i < ReplySyncLength; ++i)
        if (reply[i] != 0xFF) return std::nullopt;
    if (reply[ReplyStatusAt] > 1) return std::nullopt;
    return reply[ReplyStatusAt] == 1;
}

std::optional<std::string> ClockTimeText(std::span<const Byte> reply) {
    if (reply.size() < ClockReplyEnd) return std::nullopt;
    return FormatText("CP290 Control Unit time is %02d:%02d %s\n", reply[ClockReplyHourAt],
                      reply[ClockReplyMinuteAt], ClockDayText(reply[ClockReplyDayAt]).c_str());
}

std::optional<std::string> BaseHouseText(std::span<const Byte> reply) {
    if (reply.size() < ClockReplyEnd) return std::nullopt;
    return FormatText("CP290 Base Housecode = %c\n",
                      HouseLetter(reply[ClockReplyBaseHouseAt], '?'));
}

std::vector<std::string> EventsReportLines(std::span<const Byte> reply, EventDayWords dayWords) {
    std::vector<std::string> lines;
    char letter = '?';
    const auto report = [&lines, &letter, dayWords](int event, std::span<const Byte> r) {
        if (r.empty()) {
            lines.push_back(FormatText("Event %d not set\n", event));
            return;
        }
        const EventRecord e = EventFromBytes(r.first<sizeof(EventRecord)>());
        // A byte that names no house keeps the letter of the event before.
        letter = HouseLetter(e.house, letter);
        lines.push_back(FormatText(
            "Event %d %s %02d:%02d %s %s Level %d House code %c Unit %d\n", event,
            dayWords != nullptr ? dayWords(e.mode, e.days).c_str() : EventDayText(e.mode, e.days),
            e.hour, e.minute, ModeText(e.mode), FunctionText(e.levelFunction), e.levelFunction >> 4,
            letter, UnitFromBytes(e.unitsLow, e.unitsHigh)));
    };
    WalkEvents(reply, report);
    return lines;
}
