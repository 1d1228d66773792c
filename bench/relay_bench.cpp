// What handing a report on to the listeners costs the program that read it
// (an exchange holding the port, a listener), against the report's own time
// on the line (12 bytes at 60 a second): with no listener, one, four, four
// beside one stopped with Ctrl+Z, and four beside one killed outright.
//
//     MIVRA_SIM=build/default/tools/cp290-sim build/default/bench/relay_bench [RUNS]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "link/exchange.h"
#include "link/report_relay.h"
#include "tools/sim_process.h"

namespace {

using namespace std::chrono_literals;

// A listener in a process of its own, taking what comes every 10 ms; it says
// on a pipe once it listens.
pid_t StartListener(const std::string& device) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ControllerLink link;
        SerialPort& port = link.port;
        ReportRelayListener relay;
        if (!port.Open(device) || !relay.Listen(link)) ::_exit(1);
        if (::write(ready[1], "r", 1) != 1) ::_exit(1);
        for (;;) {
            relay.Take();
            std::this_thread::sleep_for(10ms);
        }
    }
    ::close(ready[1]);
    char r;
    const bool listening = ::read(ready[0], &r, 1) == 1;
    ::close(ready[0]);
    return listening ? pid : -1;
}

void End(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

ReportBytes KeyReport() {
    ReportBytes report{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x62, 0x00, 0x01, 0x60, 0};
    report[11] = static_cast<Byte>(report[7] + report[8] + report[9] + report[10]);
    return report;
}

// The median time of one relay, in seconds.
double MedianRelay(ControllerLink& link, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        RelayReport(link, KeyReport(), RelayReach::Everyone);
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        std::this_thread::sleep_for(20ms);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 51;
    cp290sim::SimProcess sim({"--no-pacing"});
    ControllerLink link;
    SerialPort& port = link.port;
    if (!port.Open(sim.path())) {
        std::fprintf(stderr, "relay_bench: cannot open %s\n", sim.path().c_str());
        return 1;
    }
    const double floor = std::chrono::duration<double>(LineTime(UnitReportLength)).count();
    std::printf("listeners\tseconds\tline_seconds\tratio\n");
    const auto row = [&](const char* what) {
        const double s = MedianRelay(link, runs);
        std::printf("%s\t%.6f\t%.3f\t%.4f\n", what, s, floor, s / floor);
    };
    row("none");
    std::vector<pid_t> listeners;
    listeners.push_back(StartListener(sim.path()));
    row("one");
    for (int i = 0; i < 3; ++i) listeners.push_back(StartListener(sim.path()));
    row("four");
    const pid_t stopped = StartListener(sim.path());
    ::kill(stopped, SIGSTOP);
    row("four, one more stopped");
    ::kill(stopped, SIGCONT);
    End(stopped);
    const pid_t killed = StartListener(sim.path());
    End(killed);
    row("four, one more killed");
    for (const pid_t pid : listeners) End(pid);
    if (std::find(listeners.begin(), listeners.end(), -1) != listeners.end()) {
        std::fprintf(stderr, "relay_bench: a listener did not start\n");
        return 1;
    }
    return 0;
}
