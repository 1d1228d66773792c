#include "ctl/controller_commands.h"

#include <cstdio>
#include <string>

#include "ctl/ctl_reporter.h"
#include "ctl/exit_status.h"
#include "ctl/port_choice.h"
#include "ctl/timer_file_io.h"
#include "link/exchange.h"
#include "link/line_command.h"
#include "link/link_reporter.h"
#include "link/queries.h"
#include "link/reply_decoding.h"
#include "link/reply_verdict.h"
#include "log/format_text.h"
#include "schedule/upload_download.h"
#include "settings/settings.h"

namespace {

int Fail(const std::string& what) {
    std::fprintf(stderr, "mivractl: %s\n", what.c_str());
    return ExitNotAnswered;
}

// A command whose reply only has to come whole; its reason was reported.
int StatusOf(CommandKind kind, const ExchangeResult& result) {
    switch (VerdictReported(kind, result)) {
        case ReplyVerdict::Answered:
            return ExitDone;
        case ReplyVerdict::NoPort:
            return ExitPortUnavailable;
        default:
            return ExitNotAnswered;
    }
}

bool IsSet(const TimerFrame& frame) {
    return frame.command == CommandSetEvent;
}

// Clears the controller's set events that `wanted` does not set, one line each.
// False when the controller did not answer.
bool ClearEventsNotIn(const TimerTableImage& held, const TimerTableImage& wanted) {
    for (int n = 0; n < TimerEventCount; ++n) {
        const auto index = static_cast<std::size_t>(n);
        if (!IsSet(held[index]) || IsSet(wanted[index])) continue;
        Cp290Request request;
        request.command = CommandSetEvent;
        request.mode = ModeCleared;
        request.eventNumber = n;
        if (StatusOf(KindClearEvent, SendCommand(request, KindClearEvent)) != ExitDone)
            return false;
        ReportText(FormatText("Event  %d  cleared\n", n));
    }
    return true;
}

}  // namespace

int OpenControllerPort(const CtlArguments& a) {
    UseCtlReporter();
    BaseComm = ChoosePortName(a.port, std::string(ProfileFileName));
    const std::string device = DeviceForPortName(BaseComm);
    OpenPort();
    if (PortHandle.IsOpen()) return ExitDone;
    std::fputs(("mivractl: " + PortOpenFailureText(BaseComm, device, PortHandle.Error())).c_str(),
               stderr);
    return ExitPortUnavailable;
}

int RunDirect(const CtlArguments& a) {
    Cp290Request request;
    request.command = CommandDirect;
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
    return StatusOf(KindDirect, SendCommand(request, KindDirect));
}

int RunSetBaseHouse(const CtlArguments& a) {
    Cp290Request request;
    request.command = CommandSetBaseHouse;
    request.houseLetter = {a.baseHouse, '\0'};
    const int status = StatusOf(KindSetBaseHouse, SendCommand(request, KindSetBaseHouse));
    // The window program logs the letter it then holds; mivractl keeps no setting.
    if (status == ExitDone) ReportText(FormatText("Base house code = %c\n", a.baseHouse));
    return status;
}

int RunQuery(const CtlArguments& a) {
    switch (a.command) {
        case CtlCommand::Time:
            QueryTime();
            break;
        case CtlCommand::SetClock:
            SetClock();
            break;
        case CtlCommand::Events:
            QueryEvents();
            break;
        default:
            QueryBaseHouse();
            break;
    }
    return ReportedExitStatus();
}

int RunUpload(const CtlArguments& a) {
    UploadTimers();
    if (ReportedExitStatus() != ExitDone) return ReportedExitStatus();
    if (const std::string error = ReplaceTimerFile(a.file, TimerTable); !error.empty())
        return Fail(error);
    return ExitDone;
}

int RunDownload(const CtlArguments& a) {
    TimerTableImage wanted{};
    if (const std::string error = ReadTimerFile(a.file, wanted); !error.empty()) return Fail(error);
    const LineCommand command;
    if (a.replace) {
        // Only the events the controller holds need clearing: its table, read
        // first, is much shorter on the line than a clear of every event.
        SetCtlReporterQuiet(true);
        UploadTimers();
        SetCtlReporterQuiet(false);
        if (ReportedExitStatus() != ExitDone) return ReportedExitStatus();
        if (!ClearEventsNotIn(TimerTable, wanted)) return ReportedExitStatus();
    }
    TimerTable = wanted;
    DownloadTimers();
    return ReportedExitStatus();
}
