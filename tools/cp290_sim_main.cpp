// cp290-sim: a simulated CP290 controller on a pseudo-terminal, for testing
// the program without the hardware.
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "cp290_codes.h"
#include "cp290_controller.h"
#include "device_link.h"
#include "files/standard_output.h"
#include "log/printable_text.h"
#include "pty_device.h"
#include "sim_log.h"
#include "sim_loop.h"
#include "sim_options.h"
#include "timer_file.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) {
    stopRequested = 1;
}

// Blocks the stop signals outside the loop's wait, so none is missed between
// checking the flag and going to sleep. Returns the mask to wait with.
sigset_t installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigset_t waitMask;
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);
    return waitMask;
}

cp290sim::ParsedCommandLine parseArguments(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return cp290sim::parseCommandLine(args);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace cp290sim;
    ParsedCommandLine commandLine;
    try {
        commandLine = parseArguments(argc, argv);
    } catch (const std::exception& e) {
        // The message may quote a word of the command line: its control bytes are escaped.
        std::fprintf(stderr, "cp290-sim: %s\n%s", PrintableText(e.what()).c_str(), kUsage);
        return 2;
    }
    if (commandLine.helpRequested) {
        std::fputs(kUsage, stdout);
        return CheckStandardOutput("cp290-sim", 0);
    }
    const SimOptions& options = commandLine.options;
    const sigset_t waitMask = installStopHandlers();
    try {
        SimLog log(options.logPath);
        const auto start = SimLoop::Clock::now();
        Controller controller(start);
        controller.setClockSet(options.clockSet);
        controller.setBaseHouse(*houseByteForLetter(options.baseHouse));
        if (!options.eventsPath.empty()) controller.setEvents(loadTimerFile(options.eventsPath));

        PtyDevice pty;
        std::optional<DeviceLink> link;
        if (!options.linkPath.empty()) link.emplace(options.linkPath, pty.slavePath());

        SimLoop loop(options, pty, log, controller);
        loop.writeState(start);
        log.line("listening on " + pty.slavePath());
        std::printf("cp290-sim: %s\n", pty.slavePath().c_str());
        // Whoever started the simulator learns its port from this line alone.
        if (CheckStandardOutput("cp290-sim", 0) != 0) return 1;
        loop.run(stopRequested, waitMask);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cp290-sim: %s\n", PrintableText(e.what()).c_str());
        return 1;
    }
    return CheckStandardOutput("cp290-sim", 0);
}
