#include "ctl/monitor.h"

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>

#include "ctl/unit_reports.h"
#include "link/serial_port.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
    interrupted = 1;
}

// Short reads keep the wait for an interruption short; a report is 12 bytes.
constexpr std::chrono::milliseconds ReadPause{100};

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
        const LineResult read = port.ReadSome(buffer, ReadPause);
        const auto now = std::chrono::system_clock::now();
        for (const UnitReport& report : reader.Feed(std::span(buffer.data(), read.count), now)) {
            const std::string line = json ? ReportJson(report) : ReportLine(report);
            std::fprintf(out, "%s\n", line.c_str());
            std::fflush(out);
        }
        if (read.end == LineEnd::HangUp || read.end == LineEnd::Error) {
            if (interrupted != 0) break;
            std::fprintf(stderr, "mivractl: the port %s went away\n", port.Device().c_str());
            return 1;
        }
    }
    return 0;
}
