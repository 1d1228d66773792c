// Decoding the controller's replies at their fixed offsets into report texts.
#include "link/reply_decoding.h"

#include <algorithm>

#include "link/encodings.h"
#include "log/format_text.h"
#include "schedule/events_reply.h"
#include "schedule/timer_table.h"

namespace {

constexpr std::size_t ReplySyncBytes = 6;

const char* ClockDayText(Byte day) {
    switch (day) {
        case DaySunday:
            return "Sunday\n";
        case DayMonday:
            return "Monday\n";
        case DayTuesday:
            return "Tuesday\n";
        case DayWednesday:
            return "Wednesday\n";
        case DayThursday:
            return "Thursday\n";
        case DayFriday:
            return "Friday\n";
        case DaySaturday:
            return "Saturday\n";
    }
    return "Bad day\n";
}

const char* EventDayText(Byte mode, Byte days) {
    if (days == 0) {
        if ((mode & ModeToday) != 0) return "Today";
        if ((mode & ModeTomorrow) != 0) return "Tomorrow";
        return "Past event";
    }
    switch (days) {
        case DaySunday:
            return "Sunday";
        case DayMonday:
            return "Monday";
        case DayTuesday:
            return "Tuesday";
        case DayWednesday:
            return "Wednesday";
        case DayThursday:
            return "Thursday";
        case DayFriday:
            return "Friday";
        case DaySaturday:
            return "Saturday";
        case DayEveryday:
            return "Everyday";
    }
    return "Bad day";
}

const char* ModeText(Byte mode) {
    if ((mode & 0x09) == ModeNormal) return "Normal";
    if ((mode & 0x09) == ModeSecurity) return "Security";
    if (mode == ModeCleared) return "Clear";
    return "Bad mode";
}

const char* FunctionText(Byte levelFunction) {
    switch (levelFunction & 0x0F) {
        case FunctionOn:
            return "On";
        case FunctionOff:
            return "Off";
        case FunctionDim:
            return "Dim";
    }
    return "Bad stat";
}

}  // namespace

bool StartsLikeAReply(std::span<const Byte> reply) {
    const std::span<const Byte> sync = reply.first(std::min(reply.size(), ReplySyncBytes));
    return std::all_of(sync.begin(), sync.end(), [](Byte b) { return b == 0xFF; });
}

std::optional<std::string> ClockTimeText(std::span<const Byte> reply) {
    if (reply.size() < ClockReplyEnd) return std::nullopt;
    return FormatText("CP290 Control Unit time is %02d:%02d %s\n", reply[8], reply[7],
                      ClockDayText(reply[9]));
}

std::optional<std::string> BaseHouseText(std::span<const Byte> reply) {
    if (reply.size() < ClockReplyEnd) return std::nullopt;
    return FormatText("CP290 Base Housecode = %c\n", HouseLetter(reply[10], '?'));
}

std::vector<std::string> EventsReportLines(std::span<const Byte> reply) {
    std::vector<std::string> lines;
    char letter = '?';
    const auto report = [&lines, &letter](int event, std::span<const Byte> r) {
        if (r.empty()) {
            lines.push_back(FormatText("Event %d not set\n", event));
            return;
        }
        const Byte mode = r[0], days = r[1], hour = r[2], minute = r[3];
        const Byte levelFunction = r[7];
        // A byte that names no house keeps the letter of the event before.
        letter = HouseLetter(r[6], letter);
        lines.push_back(FormatText("Event %d %s %02d:%02d %s %s Level %d House code %c Unit %d\n",
                                   event, EventDayText(mode, days), hour, minute, ModeText(mode),
                                   FunctionText(levelFunction), levelFunction >> 4, letter,
                                   UnitFromBytes(r[4], r[5])));
    };
    if (WalkEvents(reply, report).walked < TimerEventCount) lines.push_back(IncompleteReplyText);
    return lines;
}
