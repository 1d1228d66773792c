#include "link/queries.h"

#include <ctime>

#include "app/activity_log.h"
#include "link/exchange.h"
#include "settings/settings.h"

namespace {

constexpr std::size_t ReplyPreamble = 7;  // 6 x 0xFF and the status byte
constexpr std::size_t ClockReplyEnd = 11;  // minute, hour, day bits, base house code

const char* ClockDayText(Byte day) {
    switch (day) {
        case DaySunday: return "Sunday\n";
        case DayMonday: return "Monday\n";
        case DayTuesday: return "Tuesday\n";
        case DayWednesday: return "Wednesday\n";
        case DayThursday: return "Thursday\n";
        case DayFriday: return "Friday\n";
        case DaySaturday: return "Saturday\n";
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
        case DaySunday: return "Sunday";
        case DayMonday: return "Monday";
        case DayTuesday: return "Tuesday";
        case DayWednesday: return "Wednesday";
        case DayThursday: return "Thursday";
        case DayFriday: return "Friday";
        case DaySaturday: return "Saturday";
        case DayEveryday: return "Everyday";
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
        case FunctionOn: return "On";
        case FunctionOff: return "Off";
        case FunctionDim: return "Dim";
    }
    return "Bad stat";
}

// Sends the clock request; true when the reply reached the base house code byte.
bool QueryClockReply(HWND client) {
    Cp290Request request;
    request.command = CommandQueryClock;
    SendCommand(request, KindQueryClock);
    if (ReplyLength >= ClockReplyEnd) return true;
    if (ReplyLength > 0) AppendLog(client, "Incomplete reply from CP290\n");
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
    AppendLog(client, FormatText("CP290 Control Unit time is %02d:%02d %s\n", ReplyBuffer[8],
                                 ReplyBuffer[7], ClockDayText(ReplyBuffer[9])));
}

void QueryBaseHouse(HWND client) {
    if (!QueryClockReply(client)) return;
    AppendLog(client, FormatText("CP290 Base Housecode = %c\n", HouseLetter(ReplyBuffer[10], '?')));
}

void ReportProfile(HWND client) {
    AppendLog(client, FormatText("Profile Base House Code = %s Base Communications Port = %s\n",
                                 BaseHouse.c_str(), BaseComm.c_str()));
}

void QueryEvents(HWND client) {
    Cp290Request request;
    request.command = CommandQueryEvents;
    SendCommand(request, KindQueryEvents);
    if (ReplyLength == 0) return;

    std::size_t cursor = ReplyPreamble;
    char letter = '?';
    for (int event = 0; event < TimerEventCount; ++event) {
        // Only bytes that arrived are decoded: the rest of the buffer is fill.
        if (cursor >= ReplyLength) {
            AppendLog(client, "Incomplete reply from CP290\n");
            return;
        }
        if (ReplyBuffer[cursor] == 0xFF) {
            AppendLog(client, FormatText("Event %d not set\n", event));
            cursor += 1;
            continue;
        }
        if (cursor + 8 > ReplyLength) {
            AppendLog(client, "Incomplete reply from CP290\n");
            return;
        }
        const Byte* r = &ReplyBuffer[cursor];
        const Byte mode = r[0], days = r[1], hour = r[2], minute = r[3];
        const Byte levelFunction = r[7];
        letter = HouseLetter(r[6], letter);
        AppendLog(client,
                  FormatText("Event %d %s %02d:%02d %s %s Level %d House code %c Unit %d\n", event,
                             EventDayText(mode, days), hour, minute, ModeText(mode),
                             FunctionText(levelFunction), levelFunction >> 4, letter,
                             UnitFromBytes(r[4], r[5])));
        cursor += 8;
    }
}
