// `mivractl on A1` from its start to its exit, against the line's own time for
// that exchange: the direct command's frame and its reply (acknowledgement and
// report) at 60 bytes a second, plus the controller's powerline time, as
// exchange_bench counts it. The simulated controller paces the line at 600 baud.
// Then the same command while another mivractl downloads 128 events, against
// its own line time plus one event's exchange: the longest it should wait is
// for the download's exchange under way when it started. Last the same
// command beside a mivractl stopped (Ctrl+Z) while it waited for the port,
// against the same line time: a waiter that does not take its turn must cost
// the others nothing.
// Usage: mivractl_bench MIVRACTL [RUNS]   (MIVRA_SIM names cp290-sim; median of RUNS, default 7)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/sim_process.h"

using namespace std::chrono;

namespace {

constexpr double BytesPerSecond = 60.0;
constexpr double PowerlineSeconds = 0.5;
constexpr std::size_t DirectFrameBytes = 16 + 6;
constexpr std::size_t DirectReplyBytes = 7 + 12;
constexpr std::size_t EventFrameBytes = 28;
constexpr std::size_t AcknowledgementBytes = 7;

// Seconds from fork to the exit of `mivractl --port PORT on A1`; negative when it failed.
double TimeOneRun(const std::string& ctl, const std::string& port) {
    const auto start = steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        ::execl(ctl.c_str(), ctl.c_str(), "--port", port.c_str(), "on", "A1",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = duration<double>(steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

// Runs a mivractl command in `folder` with its output thrown away; its process.
pid_t Start(const std::string& ctl, const std::string& folder, std::vector<std::string> args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv = {const_cast<char*>(ctl.c_str())};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(ctl.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

bool Succeeded(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// `on A1` RUNS times while a download of 128 events runs; the median, or
// negative when a command failed.
double TimeDuringDownload(const std::string& program, const std::string& port, int runs) {
    // The commands run in a folder of their own.
    const std::string ctl = std::filesystem::absolute(program).string();
    const std::string folder =
        std::filesystem::temp_directory_path() / ("mivractl-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream text(folder + "/full.txt");
    for (int n = 0; n < 128; ++n)
        text << "Event " << n << " Everyday 07:00 Normal On Level 0 House code A Unit 1\n";
    text.close();
    if (!Succeeded(Start(ctl, folder, {"import", "full.txt", "full.tmr"}))) return -1.0;
    const pid_t download = Start(ctl, folder, {"--port", port, "download", "full.tmr"});
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        std::this_thread::sleep_for(seconds(3));
        const double took = TimeOneRun(ctl, port);
        if (took < 0) break;
        times.push_back(took);
    }
    ::kill(download, SIGTERM);
    Succeeded(download);
    std::filesystem::remove_all(folder);
    if (times.size() != static_cast<std::size_t>(runs)) return -1.0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// `on A1` RUNS times beside a mivractl that was stopped while it waited for
// the port; the median, or negative when a command failed.
double TimeBesideAStoppedWaiter(const std::string& program, const std::string& port, int runs) {
    const std::string ctl = std::filesystem::absolute(program).string();
    const std::string folder = std::filesystem::temp_directory_path();
    // The waiter waits behind a long events query, then is stopped in its wait.
    const pid_t events = Start(ctl, folder, {"--port", port, "events"});
    std::this_thread::sleep_for(seconds(1));
    const pid_t waiter = Start(ctl, folder, {"--port", port, "time"});
    std::this_thread::sleep_for(milliseconds(300));
    ::kill(waiter, SIGSTOP);
    Succeeded(events);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double took = TimeOneRun(ctl, port);
        if (took < 0) break;
        times.push_back(took);
    }
    ::kill(waiter, SIGKILL);
    Succeeded(waiter);
    if (times.size() != static_cast<std::size_t>(runs)) return -1.0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mivractl_bench MIVRACTL [RUNS]\n");
        return 2;
    }
    const std::string ctl = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    cp290sim::SimProcess::Options options;
    options.logFile = true;  // keep the frame log out of the table
    cp290sim::SimProcess sim(options);

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double seconds = TimeOneRun(ctl, sim.path());
        if (seconds < 0) {
            std::fprintf(stderr, "mivractl on A1 failed\n");
            return 1;
        }
        times.push_back(seconds);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    // The acknowledgement goes out while the controller sends on the powerline,
    // so only the longer of the two counts.
    const double line =
        static_cast<double>(DirectFrameBytes + DirectReplyBytes - AcknowledgementBytes) /
            BytesPerSecond +
        std::max(PowerlineSeconds, static_cast<double>(AcknowledgementBytes) / BytesPerSecond);
    std::printf("%-34s %10s %10s %7s\n", "command", "measured s", "line s", "ratio");
    std::printf("%-34s %10.3f %10.3f %7.3f\n", "mivractl on A1 (start to exit)", median, line,
                median / line);
    // Written out before the download's processes are forked, which would
    // otherwise each carry a copy of it out with them.
    std::fflush(stdout);

    const double during = TimeDuringDownload(ctl, sim.path(), runs);
    if (during < 0) {
        std::fprintf(stderr, "mivractl on A1 during a download failed\n");
        return 1;
    }
    const double withOneEvent =
        line + static_cast<double>(EventFrameBytes + AcknowledgementBytes) / BytesPerSecond;
    std::printf("%-34s %10.3f %10.3f %7.3f\n", "mivractl on A1 during a download", during,
                withOneEvent, during / withOneEvent);
    std::fflush(stdout);  // before the next processes are forked, as above

    const double beside = TimeBesideAStoppedWaiter(ctl, sim.path(), runs);
    if (beside < 0) {
        std::fprintf(stderr, "mivractl on A1 beside a stopped waiter failed\n");
        return 1;
    }
    std::printf("%-34s %10.3f %10.3f %7.3f\n", "mivractl on A1, a waiter stopped", beside, line,
                beside / line);
    return 0;
}
