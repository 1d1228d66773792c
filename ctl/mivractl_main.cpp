// mivractl: the CP290 controller and its timer files from the command line.
// Only what was asked for goes to standard output, so it can be piped.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/command_line.h"
#include "ctl/controller_commands.h"
#include "ctl/exit_status.h"
#include "ctl/monitor.h"
#include "ctl/port_choice.h"
#include "ctl/timer_file_io.h"
#include "ctl/timer_text.h"
#include "link/serial_port.h"
#include "settings/settings.h"

namespace {

int Fail(const std::string& what, int status = ExitNotAnswered) {
    std::fprintf(stderr, "mivractl: %s\n", what.c_str());
    return status;
}

int Show(const CtlArguments& a) {
    TimerTableImage table{};
    if (const std::string error = ReadTimerFile(a.file, table); !error.empty()) return Fail(error);
    for (const std::string& line : ShowTimerLines(table)) std::printf("%s\n", line.c_str());
    return ExitDone;
}

int Export(const CtlArguments& a) {
    TimerTableImage table{};
    if (const std::string error = ReadTimerFile(a.file, table); !error.empty()) return Fail(error);
    std::fputs(ExportTimerText(table).c_str(), stdout);
    return ExitDone;
}

int Import(const CtlArguments& a) {
    std::string text;
    if (const std::string error = ReadTextFile(a.textFile, text); !error.empty())
        return Fail(error);
    const TimerTextImport imported = ImportTimerText(text);
    if (!imported.table)
        return Fail(a.textFile + ": " + ErrorText(imported.error) + "; " + a.file + " not written");
    if (const std::string error = ReplaceTimerFile(a.file, *imported.table); !error.empty())
        return Fail(error);
    return ExitDone;
}

int Monitor(const CtlArguments& a) {
    const std::string name = ChoosePortName(a.port, std::string(ProfileFileName));
    SerialPort port;
    const std::string device = DeviceForPortName(name);
    if (!port.Open(device)) {
        std::fputs(("mivractl: " + PortOpenFailureText(name, device, port.Error())).c_str(),
                   stderr);
        return ExitPortUnavailable;
    }
    // Each byte on the line reaches one reader: a second monitor would take
    // reports from the first, so it is refused.
    if (!port.TakeMonitorRole()) {
        std::fputs(("mivractl: " + MonitorTakenText(name, port.MonitorHolder())).c_str(), stderr);
        return ExitNotAnswered;
    }
    return RunMonitor(port, a.json, stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParsedCommandLine parsed = ParseCommandLine(words);
    if (!parsed.arguments) {
        std::fprintf(stderr, "mivractl: %s\n%s\n", parsed.error.c_str(), UsageLine);
        return ExitUsage;
    }
    const CtlArguments& a = *parsed.arguments;
    switch (a.command) {
        case CtlCommand::Help:
            std::fputs(HelpText().c_str(), stdout);
            return ExitDone;
        case CtlCommand::Version:
            std::printf("mivractl %s\n", MIVRA_VERSION);
            return ExitDone;
        case CtlCommand::Show:
            return Show(a);
        case CtlCommand::Export:
            return Export(a);
        case CtlCommand::Import:
            return Import(a);
        case CtlCommand::Monitor:
            return Monitor(a);
        default:
            break;
    }
    // The rest talk to the controller.
    if (const int opened = OpenControllerPort(a); opened != ExitDone) return opened;
    switch (a.command) {
        case CtlCommand::On:
        case CtlCommand::Off:
        case CtlCommand::Dim:
            return RunDirect(a);
        case CtlCommand::SetBaseHouse:
            return RunSetBaseHouse(a);
        case CtlCommand::Upload:
            return RunUpload(a);
        case CtlCommand::Download:
            return RunDownload(a);
        default:
            return RunQuery(a);
    }
}
