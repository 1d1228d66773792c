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

bool ClockSetSincePowerUp(std::span<const Byte> reply) {
    return reply.size() > 6 && (reply[6] & 0x01) != 0;
}

std::optional<std::string> ClockTimeText(std::span<const Byte> reply) {
    if (reply.size() < ClockReplyEnd) return std::nullopt;
    return FormatText("CP290 Control Unit time is %02d:%02d %s\n", reply[8], reply[7],
                      ClockDayText(reply[9]).c_str());
}

std::optional<std::string> BaseHouseText(std::span<const Byte> reply) {
    if (reply.size() < ClockReplyEnd) return std::nullopt;
    return FormatText("CP290 Base Housecode = %c\n", HouseLetter(reply[10], '?'));
}

std::vector<std::string> EventsReportLines(std::span<const Byte> reply, EventDayWords dayWords) {
    std::vector<std::string> lines;
    char letter = '?';
    const auto report = [&lines, &letter, dayWords](int event, std::span<const Byte> r) {
        if (r.empty()) {
            lines.push_back(FormatText("Event %d not set\n", event));
            return;
        }
        const Byte mode = r[0], days = r[1], hour = r[2], minute = r[3];
        const Byte levelFunction = r[7];
        // A byte that names no house keeps the letter of the event before.
        letter = HouseLetter(r[6], letter);
        lines.push_back(FormatText(
            "Event %d %s %02d:%02d %s %s Level %d House code %c Unit %d\n", event,
            dayWords != nullptr ? dayWords(mode, days).c_str() : EventDayText(mode, days), hour,
            minute, ModeText(mode), FunctionText(levelFunction), levelFunction >> 4, letter,
            UnitFromBytes(r[4], r[5])));
    };
    WalkEvents(reply, report);
    return lines;
}
