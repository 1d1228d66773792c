#include "ctl/monitor.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ctl/unit_reports.h"
#include "link/report_listening.h"
#include "link/report_relay.h"
#include "link/serial_port.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
    interrupted = 1;
}

// Short waits keep the wait for an interruption short.
constexpr std::chrono::milliseconds InputWait{100};

}  // namespace

std::string MonitorTakenText(const std::string& portName, int holder) {
    std::string who = holder > 0 ? "process " + std::to_string(holder) : "another program";
    std::ifstream cmdline("/proc/" + std::to_string(holder) + "/cmdline", std::ios::binary);
    std::string command((std::istreambuf_iterator<char>(cmdline)),
                        std::istreambuf_iterator<char>());
    while (!command.empty() && command.back() == '\0') command.pop_back();
    for (char& c : command) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\0')
            c = ' ';
        else if (u < 0x20 || u == 0x7F)
            c = '?';  // never a control byte to the terminal
    }
    if (holder > 0 && !command.empty()) who += " (" + command + ")";
    return portName + " is already monitored by " + who +
           "; each report reaches one reader only: read that monitor's output, or stop it" +
           (holder > 0 ? " (kill " + std::to_string(holder) + ")" : std::string()) +
           " and start this one again\n";
}

int RunMonitor(SerialPort& port, bool json, std::FILE* out) {
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // Reports that came inside another program's reply, handed on by it.
    ReportRelayListener relay;
    if (!relay.Listen(port))
        std::fprintf(stderr,
                     "mivractl: reports inside other programs' replies will be missed (%s)\n",
                     relay.Error().c_str());
    ReportListening listening(port, &relay);
    while (interrupted == 0) {
        const HeardReports heard = listening.Listen(InputWait, [] { return interrupted == 0; });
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
            std::fprintf(stderr, "mivractl: the port %s went away\n", port.Device().c_str());
            return 1;
        }
    }
    return 0;
}
