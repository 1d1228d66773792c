#include "ctl/monitor.h"

#include <array>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "ctl/unit_reports.h"
#include "link/port_turn.h"
#include "link/report_relay.h"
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
// The lock is held at most for one report's line time and a little more: a
// line that never stops sending (noise, a stuck unit) must still let every
// other program's exchange in.
constexpr milliseconds HoldLimit{400};

bool WentAway(LineEnd end) {
    return end == LineEnd::HangUp || end == LineEnd::Error;
}

// Bytes came, but they are ours only while no other program exchanges: with
// the port's lock held, they are what the controller sent of its own. A
// program waiting for its exchange goes first.
bool AwaitLock(SerialPort& port, const std::function<void()>& meanwhile) {
    while (port.OthersWaiting() || !port.TryLock()) {
        if (interrupted != 0) return false;
        meanwhile();
        std::this_thread::sleep_for(LockPause);
    }
    return true;
}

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
    if (!relay.Listen())
        std::fprintf(stderr, "mivractl: reports inside other programs' replies will be missed\n");
    const auto print = [json, out](const UnitReport& report) {
        const std::string line = json ? ReportJson(report) : ReportLine(report);
        std::fprintf(out, "%s\n", line.c_str());
        std::fflush(out);
    };

    UnitReportReader reader;
    std::array<Byte, 64> buffer;
    const auto printRelayed = [&relay, &print] {
        for (const RelayedReport& bytes : relay.Take())
            if (const auto report = DecodeUnitReport(bytes, std::chrono::system_clock::now()))
                print(*report);
    };
    while (interrupted == 0) {
        const LineEnd waited = port.WaitForInput(InputWait);
        printRelayed();
        if (waited == LineEnd::Quiet) continue;
        if (!WentAway(waited) && !AwaitLock(port, printRelayed)) break;
        // The lock is kept while a report is coming in, so an exchange of
        // another program never starts in its middle and takes its rest.
        LineEnd end = waited;
        const Clock::time_point locked = Clock::now();
        Clock::time_point lastByte = locked;
        bool handedOver = false;
        while (!WentAway(end)) {
            const LineResult read =
                port.ReadSome(buffer, reader.MidReport() ? milliseconds{20} : milliseconds{0});
            end = read.end;
            const auto now = std::chrono::system_clock::now();
            for (const UnitReport& report : reader.Feed(std::span(buffer.data(), read.count), now))
                print(report);
            if (read.count > 0) lastByte = Clock::now();
            if (!reader.MidReport() || Clock::now() - lastByte >= ReportGap || interrupted != 0)
                break;
            if (Clock::now() - locked >= HoldLimit) {
                handedOver = true;
                break;
            }
        }
        port.Unlock();
        // What an exchange reads meanwhile is not ours: a report cut here starts afresh.
        if (handedOver) {
            reader = UnitReportReader{};
            GiveWayToWaiting(port, [] {});
        }
        if (WentAway(end)) {
            if (interrupted != 0) break;
            std::fprintf(stderr, "mivractl: the port %s went away\n", port.Device().c_str());
            return 1;
        }
    }
    return 0;
}
