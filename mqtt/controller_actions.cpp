#include "mqtt/controller_actions.h"

#include <ctime>

#include "link/exchange.h"
#include "link/frames.h"
#include "link/link_reporter.h"
#include "link/port_open_text.h"
#include "link/reply_decoding.h"
#include "link/reply_verdict.h"
#include "log/format_text.h"
#include "mqtt/daemon_log.h"
#include "mqtt/schedule_payload.h"
#include "schedule/upload_download.h"
#include "sun/event_changes.h"

namespace {

// The core's failures are warnings, said as they happen; its lines, at the
// level `lines` gives them.
template <LogLevel lines>
void Report(ReportKind kind, std::string_view text) {
    switch (kind) {
        case ReportKind::Line:
            LogLine(lines, text);
            return;
        case ReportKind::Failure:
            LogLine(LogLevel::Warning, text);
            return;
        case ReportKind::PortNotOpened:
            return;  // said by EnsurePortOpen, once until the port opens again
    }
}

// How a command ended, as the bridge words it on its result topic.
ActionOutcome OutcomeOf(ReplyVerdict verdict) {
    switch (verdict) {
        case ReplyVerdict::Answered:
            return {true, "answered"};
        case ReplyVerdict::NoReply:
            return {false, "no reply"};
        case ReplyVerdict::Incomplete:
            return {false, "incomplete reply"};
        case ReplyVerdict::Bad:
            return {false, "bad reply"};
        case ReplyVerdict::NoPort:
            return {false, "port unavailable"};
        case ReplyVerdict::Busy:
            return {.answered = false, .how = "port busy", .busy = true};
    }
    return {false, "bad reply"};
}

// How one exchange ended, from the reply's kind and shape.
ActionOutcome FromExchange(CommandKind kind, const ExchangeResult& result) {
    return OutcomeOf(VerdictOf(kind, result));
}

ActionOutcome Direct(ControllerLink& link, const BridgeCommand& c) {
    Cp290Request request;
    request.commandByte = CommandDirect;
    request.houseLetter = {c.address.house, '\0'};
    request.unit = c.address.unit;
    request.function = c.action == CommandAction::On    ? FunctionOn
                       : c.action == CommandAction::Off ? FunctionOff
                                                        : FunctionDim;
    if (c.action == CommandAction::Dim) request.level = LevelByteFromSlider(c.position);
    return FromExchange(KindDirect, SendCommand(link, request, KindDirect));
}

// One direct command to all sixteen units of a house: the controller sends the
// house code once with every unit's bit set.
ActionOutcome WholeHouse(ControllerLink& link, const BridgeCommand& c) {
    Cp290Request request;
    request.commandByte = CommandDirect;
    request.houseLetter = {c.address.house, '\0'};
    request.wholeHouse = true;
    request.function = c.action == CommandAction::HouseOn ? FunctionOn : FunctionOff;
    return FromExchange(KindDirect, SendCommand(link, request, KindDirect));
}

ActionOutcome SetClockNow(ControllerLink& link) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Cp290Request request;
    request.commandByte = CommandSetClock;
    request.hour = local.tm_hour;
    request.minute = local.tm_min;
    request.clockDay = WeekdayBits(local.tm_wday);
    const ActionOutcome outcome =
        FromExchange(KindSetClock, SendCommand(link, request, KindSetClock));
    if (outcome.answered)
        LogLine(LogLevel::Info, FormatText("clock set: Day = %d, Hour = %d, Minute = %d",
                                           local.tm_wday, local.tm_hour, local.tm_min));
    return outcome;
}

// The controller then holds exactly `wanted`, as mivractl's download --replace
// leaves it: its own table is read first, so that only what differs is sent
// and only what the schedule does not set is cleared.
ActionOutcome DownloadSchedule(ControllerLink& link, const TimerTableImage& wanted) {
    return OutcomeOf(ReplaceControllerEvents(link, wanted));
}

ActionOutcome Schedule(ControllerLink& link, const BridgeCommand& c,
                       const std::optional<Location>& location) {
    const SchedulePayload schedule = c.action == CommandAction::ScheduleText
                                         ? ScheduleFromText(c.payload, SunTimesFor{location})
                                         : ScheduleFromTimerFile(c.payload);
    if (!schedule.table) return {false, "refused: " + schedule.error, true};
    return DownloadSchedule(link, *schedule.table);
}

}  // namespace

void UseBridgeReporter(ControllerLink& link) {
    SetLinkReporter(link, Report<LogLevel::Debug>);
}

bool ControllerActions::EnsurePortOpen(const std::string& portName) {
    if (link_.port.IsOpen()) return true;
    OpenPort(link_, portName);
    if (link_.port.IsOpen()) {
        if (saidClosed_) LogLine(LogLevel::Info, "port " + portName + " open again");
        saidClosed_ = false;
        return true;
    }
    if (!saidClosed_) LogLine(LogLevel::Warning, CannotOpenText(link_.port));
    saidClosed_ = true;
    return false;
}

ActionOutcome ControllerActions::RunAction(const BridgeCommand& c, const std::string& portName,
                                           const std::optional<Location>& location) {
    if (!EnsurePortOpen(portName)) return {false, "port unavailable"};
    switch (c.action) {
        case CommandAction::On:
        case CommandAction::Off:
        case CommandAction::Dim:
            return Direct(link_, c);
        case CommandAction::HouseOn:
        case CommandAction::HouseOff:
            return WholeHouse(link_, c);
        case CommandAction::SetClock:
            return SetClockNow(link_);
        case CommandAction::ScheduleText:
        case CommandAction::ScheduleFile:
            return Schedule(link_, c, location);
        case CommandAction::SunUpdate:
            break;  // needs the schedule and the location: RunSunUpdate
    }
    return {false, "unknown command"};
}

ActionOutcome ControllerActions::RunSunUpdate(const SunUpdateRequest& request,
                                              const std::string& portName) {
    if (!EnsurePortOpen(portName)) return {false, "port unavailable"};
    const SunUpdateOutcome outcome = [&] {
        // What it sent and why is worth the log without --verbose.
        const SwappedLinkReporter louder(link_, Report<LogLevel::Info>);
        return UpdateSunEvents(link_, request);
    }();
    if (!outcome.error.empty()) return {false, "refused: " + outcome.error, true};
    return OutcomeOf(outcome.verdict);
}

ActionOutcome ControllerActions::AskController(const std::string& portName) {
    if (!EnsurePortOpen(portName)) return {false, "port unavailable"};
    Cp290Request request;
    request.commandByte = CommandQueryClock;
    return FromExchange(KindQueryClock, SendCommand(link_, request, KindQueryClock));
}
