#include "ctl/monitor.h"

#include <array>
#include <chrono>
#include <csignal>
#include <thread>

#include "ctl/unit_reports.h"
#include "link/serial_port.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
    interrupted = 1;
}

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Short waits keep the wait for an interruption short.
constexpr milliseconds InputWait{100};
// Between tries for the port's lock while another program exchanges.
constexpr milliseconds LockPause{5};
// A report's bytes follow each other every 17 ms on the line; a report whose
// next byte takes longer than this has stopped.
constexpr milliseconds ReportGap{100};

bool WentAway(LineEnd end) {
    return end == LineEnd::HangUp || end == LineEnd::Error;
}

// Bytes came, but they are ours only while no other program exchanges: with
// the port's lock held, they are what the controller sent of its own.
bool AwaitLock(SerialPort& port) {
    while (!port.TryLock()) {
        if (interrupted != 0) return false;
        std::this_thread::sleep_for(LockPause);
    }
    return true;
}

}  // namespace

int RunMonitor(SerialPort& port, bool json, std::FILE* out) {
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    UnitReportReader reader;
    std::array<Byte, 64> buffer;
    while (interrupted == 0) {
        const LineEnd waited = port.WaitForInput(InputWait);
        if (waited == LineEnd::Quiet) continue;
        if (!WentAway(waited) && !AwaitLock(port)) break;
        // The lock is kept while a report is coming in, so an exchange of
        // another program never starts in its middle and takes its rest.
        LineEnd end = waited;
        Clock::time_point lastByte = Clock::now();
        while (!WentAway(end)) {
            const LineResult read =
                port.ReadSome(buffer, reader.MidReport() ? milliseconds{20} : milliseconds{0});
            end = read.end;
            const auto now = std::chrono::system_clock::now();
            for (const UnitReport& report :
                 reader.Feed(std::span(buffer.data(), read.count), now)) {
                const std::string line = json ? ReportJson(report) : ReportLine(report);
                std::fprintf(out, "%s\n", line.c_str());
                std::fflush(out);
            }
            if (read.count > 0) lastByte = Clock::now();
            if (!reader.MidReport() || Clock::now() - lastByte >= ReportGap || interrupted != 0)
                break;
        }
        port.Unlock();
        if (WentAway(end)) {
            if (interrupted != 0) break;
            std::fprintf(stderr, "mivractl: the port %s went away\n", port.Device().c_str());
            return 1;
        }
    }
    return 0;
}
