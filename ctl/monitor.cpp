#include "ctl/monitor.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "link/controller_link.h"
#include "link/report_listening.h"
#include "link/serial_port.h"
#include "link/unit_reports.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
    interrupted = 1;
}

// Short waits keep the wait for an interruption short.
constexpr std::chrono::milliseconds InputWait{100};

}  // namespace

int RunMonitor(ControllerLink& link, bool json, std::FILE* out) {
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    ReportListening listening(link);
    bool relayErrorSaid = false;
    while (interrupted == 0) {
        const HeardReports heard = listening.Listen(InputWait, [] { return interrupted == 0; });
        // The reports other programs read (their replies, other monitors, the
        // bridge) are handed to us; when they cannot be, that is said once.
        if (!listening.RelayError().empty() && !relayErrorSaid) {
            std::fprintf(stderr, "mivractl: reports other programs read will be missed (%s)\n",
                         listening.RelayError().c_str());
            relayErrorSaid = true;
        }
        for (const HeardReport& heardReport : heard.reports) {
            const auto report = DecodeUnitReport(heardReport.bytes, heardReport.when);
            if (!report) continue;
            const std::string line = json ? ReportJson(*report) : ReportLine(*report);
            // A full disk or a closed pipe ends the monitor at once, with its
            // reason: reports written nowhere are reports lost.
            errno = 0;
            if (std::fprintf(out, "%s\n", line.c_str()) < 0 || std::fflush(out) != 0) {
                const int error = errno;
                std::fprintf(stderr, "mivractl: cannot write the reports: %s\n",
                             error != 0 ? std::strerror(error) : "output error");
                // Said once, with its reason: what the stream dropped is not told again.
                std::clearerr(out);
                return 1;
            }
        }
        if (heard.end == LineEnd::HangUp || heard.end == LineEnd::Error) {
            if (interrupted != 0) break;
            std::fprintf(stderr, "mivractl: the port %s went away\n", link.port.Device().c_str());
            return 1;
        }
    }
    return 0;
}
