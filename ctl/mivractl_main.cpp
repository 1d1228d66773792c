// mivractl: the CP290 controller and its timer files from the command line.
// Only what was asked for goes to standard output, so it can be piped.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/command_line.h"
#include "ctl/controller_commands.h"
#include "ctl/exit_status.h"
#include "ctl/location_choice.h"
#include "ctl/monitor.h"
#include "ctl/sun_side_file.h"
#include "files/folder_turn.h"
#include "files/standard_output.h"
#include "files/text_lines.h"
#include "link/controller_link.h"
#include "link/port_choice.h"
#include "link/serial_port.h"
#include "log/printable_text.h"
#include "schedule/timer_file_io.h"
#include "schedule/timer_files.h"
#include "settings/settings.h"
#include "sun/timer_text.h"

namespace {

// The message names files and words as the user wrote them, control bytes escaped.
int Fail(const std::string& what, int status = ExitNotAnswered) {
    std::fprintf(stderr, "mivractl: %s\n", PrintableText(what).c_str());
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
    SunWordsByEvent sunWords;
    if (const std::string error = ReadSunSideFile(a.file, table, sunWords); !error.empty())
        return Fail(error);
    std::fputs(ExportTimerText(table, sunWords).c_str(), stdout);
    return ExitDone;
}

int Import(const CtlArguments& a) {
    const FileStream in(std::fopen(a.textFile.c_str(), "r"));
    if (!in) return Fail("cannot read " + a.textFile + ": " + std::strerror(errno));
    TextLines lines(in.get());
    TimerTextImporter importer(ChooseSunTimes(a));
    for (std::string line; lines.Next(line) && importer.AddLine(line);) {
    }
    const std::string notWritten = "; " + a.file + " not written";
    if (!lines.Error().empty()) return Fail(a.textFile + ": " + lines.Error() + notWritten);
    const TimerTextImport imported = importer.Result();
    if (!imported.table) return Fail(a.textFile + ": " + ErrorText(imported.error) + notWritten);
    // Another import into the same file waits, so the two never leave one's
    // timer file beside the other's sun words.
    const FolderTurn turn(a.file);
    if (!turn.Error().empty()) return Fail(turn.Error() + notWritten);
    if (const std::string error = ReplaceTimerFile(a.file, *imported.table); !error.empty())
        return Fail(error);
    if (const std::string error = WriteSunSideFile(a.file, *imported.table, imported.sunWords);
        !error.empty())
        return Fail(error);
    return ExitDone;
}

int Monitor(const CtlArguments& a) {
    const std::string name = ChoosePortName(a.port, std::string(ProfileFileName));
    ControllerLink link;
    const std::string device = DeviceForPortName(name);
    if (!link.port.Open(device, name)) {
        std::fputs(
            ("mivractl: " + PortOpenFailureText(name, device, link.port.OpenError())).c_str(),
            stderr);
        return ExitPortUnavailable;
    }
    return RunMonitor(link, a.json, stdout);
}

int Run(const CtlArguments& a) {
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
    // A timer file to download is read whole first: one that is not a timer
    // file never gets as far as the port.
    TimerTableImage wanted{};
    if (a.command == CtlCommand::Download)
        if (const std::string error = ReadTimerFile(a.file, wanted); !error.empty())
            return Fail(error);
    // The rest talk to the controller, through this run's one link.
    ControllerLink link;
    if (const int opened = OpenControllerPort(link, a); opened != ExitDone) return opened;
    switch (a.command) {
        case CtlCommand::On:
        case CtlCommand::Off:
        case CtlCommand::Dim:
            return RunDirect(link, a);
        case CtlCommand::SetBaseHouse:
            return RunSetBaseHouse(link, a);
        case CtlCommand::Upload:
            return RunUpload(link, a);
        case CtlCommand::Download:
            return RunDownload(link, a, wanted);
        case CtlCommand::SunUpdate:
            return RunSunUpdate(link, a);
        default:
            return RunQuery(link, a);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParsedCommandLine parsed = ParseCommandLine(words);
    if (!parsed.arguments) {
        std::fprintf(stderr, "mivractl: %s\n%s\n%s\n", PrintableText(parsed.error).c_str(),
                     UsageLine, HelpPointer);
        return ExitUsage;
    }
    // What went to standard output counts only once it was all written.
    return CheckStandardOutput("mivractl", Run(*parsed.arguments));
}
