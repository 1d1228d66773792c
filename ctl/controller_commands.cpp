#include "ctl/controller_commands.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "ctl/ctl_reporter.h"
#include "ctl/exit_status.h"
#include "ctl/location_choice.h"
#include "link/command_scope.h"
#include "link/event_words.h"
#include "link/exchange.h"
#include "link/frames.h"
#include "link/link_reporter.h"
#include "link/port_choice.h"
#include "link/queries.h"
#include "link/reply_decoding.h"
#include "link/reply_verdict.h"
#include "log/format_text.h"
#include "log/printable_text.h"
#include "schedule/timer_file_io.h"
#include "schedule/upload_download.h"
#include "settings/settings.h"
#include "sun/event_changes.h"
#include "sun/sun_update.h"

namespace {

int Fail(const std::string& what) {
    std::fprintf(stderr, "mivractl: %s\n", PrintableText(what).c_str());
    return ExitNotAnswered;
}

// The exit status for how a command ended; its reason has been reported, and
// when nothing came at all, what to check follows it.
int StatusOf(ReplyVerdict verdict) {
    switch (verdict) {
        case ReplyVerdict::Answered:
            return ExitDone;
        case ReplyVerdict::NoPort:
            return ExitPortUnavailable;
        case ReplyVerdict::NoReply:
            std::fputs(NoReplyHint, stderr);
            return ExitNotAnswered;
        case ReplyVerdict::Incomplete:
        case ReplyVerdict::Bad:
        case ReplyVerdict::Busy:
            return ExitNotAnswered;
    }
    return ExitNotAnswered;
}

// A command whose reply only has to come whole.
int StatusOf(ControllerLink& link, CommandKind kind, const ExchangeResult& result) {
    return StatusOf(VerdictReported(link, kind, result));
}

// The controller's clock, read once: the time line alone, the status from how
// the exchange ended. The window program's report keeps an empty line after it.
int RunTime(ControllerLink& link) {
    const CommandScope scope(link);
    Cp290Request request;
    request.commandByte = CommandQueryClock;
    const ExchangeResult result = SendCommand(link, request, KindQueryClock);
    const int status = StatusOf(link, KindQueryClock, result);
    if (status != ExitDone) return status;
    // A controller that lost its power starts at 00:00 Monday: that is no time.
    if (ClockSetInReply(result.reply) == false)
        return Fail(
            "the controller's clock has not been set since it was powered up (set it with "
            "set-clock)");
    std::optional<std::string> text = ClockTimeText(result.reply);
    if (!text) return ExitNotAnswered;
    while (text->ends_with("\n\n")) text->pop_back();
    std::fputs(text->c_str(), stdout);
    return ExitDone;
}

}  // namespace

int OpenControllerPort(ControllerLink& link, const CtlArguments& a) {
    UseCtlReporter(link);
    const std::string portName = ChoosePortName(a.port, std::string(ProfileFileName));
    OpenPort(link, portName);
    if (link.port.IsOpen()) return ExitDone;
    std::fputs(
        ("mivractl: " + PortOpenFailureText(portName, link.port.Device(), link.port.OpenError()))
            .c_str(),
        stderr);
    return ExitPortUnavailable;
}

int RunDirect(ControllerLink& link, const CtlArguments& a) {
    Cp290Request request;
    request.commandByte = CommandDirect;
    request.houseLetter = {a.address.house, '\0'};
    request.unit = a.address.unit;
    switch (a.command) {
        case CtlCommand::On:
            request.function = FunctionOn;
            break;
        case CtlCommand::Off:
            request.function = FunctionOff;
            break;
        default:
            request.function = FunctionDim;
            request.level = LevelByteFromSlider(a.level);
            break;
    }
    return StatusOf(link, KindDirect, SendCommand(link, request, KindDirect));
}

int RunSetBaseHouse(ControllerLink& link, const CtlArguments& a) {
    Cp290Request request;
    request.commandByte = CommandSetBaseHouse;
    request.houseLetter = {a.baseHouse, '\0'};
    const int status =
        StatusOf(link, KindSetBaseHouse, SendCommand(link, request, KindSetBaseHouse));
    // The window program logs the letter it then holds; mivractl keeps no setting.
    if (status == ExitDone) ReportText(link, FormatText("Base house code = %c\n", a.baseHouse));
    return status;
}

int RunQuery(ControllerLink& link, const CtlArguments& a) {
    switch (a.command) {
        case CtlCommand::Time:
            return RunTime(link);
        case CtlCommand::SetClock:
            return StatusOf(SetClock(link));
        case CtlCommand::Events:
            // The days as show prints them ("Mon-Fri"), not the report's "Bad day".
            return StatusOf(QueryEventsWithDays(link, EventDaysText, AskAgainOnBadReply));
        default:
            return StatusOf(QueryBaseHouse(link));
    }
}

int RunUpload(ControllerLink& link, const CtlArguments& a) {
    TimerTableImage table{};
    bool unsaved = false;  // the file below is the only copy kept
    if (const int status = StatusOf(UploadTimers(link, table, unsaved, AskAgainOnBadReply));
        status != ExitDone)
        return status;
    // A controller that lost its memory, or a line that only ever sends 0xFF,
    // reports no event at all: that must not wipe what may be the user's only
    // copy of the schedule.
    if (!a.force && std::none_of(table.begin(), table.end(), IsSetEntry)) {
        const int kept = SetEventsInFile(a.file);
        if (kept != 0) {
            const std::string held =
                kept < 0 ? " cannot be read to see what it holds"
                         : " holds " + std::to_string(kept) + (kept == 1 ? " event" : " events");
            return Fail("the controller holds no timer events, and " + a.file + held + "; " +
                        a.file + " kept (upload --force replaces it)");
        }
    }
    if (const std::string error = ReplaceTimerFile(a.file, table); !error.empty())
        return Fail(error);
    return ExitDone;
}

int RunDownload(ControllerLink& link, const CtlArguments& a, const TimerTableImage& wanted) {
    const CommandScope scope(link);
    if (a.replace) {
        // The controller's table, read first, is much shorter on the line than
        // the events it already holds as the file has them.
        const ReplyVerdict sent = ReplaceControllerEvents(link, wanted);
        if (sent != ReplyVerdict::Answered) return StatusOf(sent);
        ReportText(link, "Timers downloaded to CP290\n");
        return ExitDone;
    }
    return StatusOf(DownloadTimers(link, wanted));
}

int RunSunUpdate(ControllerLink& link, const CtlArguments& a) {
    const SunTimesFor sun = ChooseSunTimes(a);
    const SunUpdateOutcome outcome =
        UpdateSunEvents(link, {a.textFile, sun.date, sun.location, sun.noLocation});
    if (!outcome.error.empty()) return Fail(outcome.error);
    return StatusOf(outcome.verdict);
}
