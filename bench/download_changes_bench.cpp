// What a download that sends only what changed costs, from mivractl's start to
// its exit, against the line's own time for the work it must do: the look at
// the controller's table (the events request and the reply of 128 set events)
// and one frame and its acknowledgement per event sent, at 60 bytes a second
// both ways. The simulated controller paces the line at 600 baud and starts
// each run holding 128 events.
//  - download --replace of a 128-event file that differs in one event;
//  - sun-update of a schedule with 4 sun events whose times all changed.
// Usage: download_changes_bench MIVRACTL [RUNS]   (MIVRA_SIM names cp290-sim; median of RUNS,
// default 3)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/sim_process.h"

using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

constexpr double BytesPerSecond = 60.0;
constexpr std::size_t EventsRequestBytes = 16 + 1;
constexpr std::size_t EventsReplyBytes = 7 + 128 * 8 + 1;  // header, 128 set events, checksum
constexpr std::size_t EventFrameBytes = 28 + 7;            // the frame and its acknowledgement

struct Run {
    double seconds = -1;
    std::string out;
};

// Runs mivractl in `folder` with its standard output in a file; the time from
// fork to exit, negative when it failed.
Run TimeOneRun(const std::string& ctl, const fs::path& folder, std::vector<std::string> args) {
    const fs::path output = folder / "out.txt";
    args.insert(args.begin(), ctl);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);  // nothing buffered is written twice
    const auto start = steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0 || !std::freopen(output.c_str(), "w", stdout))
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Run run;
    const double seconds = duration<double>(steady_clock::now() - start).count();
    std::ifstream in(output);
    run.out.assign(std::istreambuf_iterator<char>(in), {});
    run.seconds = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
    return run;
}

// Writes NAME.txt and imports it into NAME.tmr with `import` (and its options).
bool Prepare(const std::string& ctl, const fs::path& folder, const std::string& text,
             const std::string& name, std::vector<std::string> import = {"import"}) {
    std::ofstream(folder / (name + ".txt")) << text;
    import.insert(import.end(), {name + ".txt", name + ".tmr"});
    return TimeOneRun(ctl, folder, import).seconds >= 0;
}

// 128 events at fixed times, event 5 at 07:10 plus `changedMinute`; with
// `sun`, events 60 to 63 at dusk with offsets instead.
std::string Schedule(int changedMinute, bool sun) {
    std::string text;
    for (int n = 0; n < 128; ++n) {
        const bool atDusk = sun && n >= 60 && n < 64;
        char line[128];
        std::snprintf(
            line, sizeof line, "Event %d Everyday %s Normal On House code A Unit %d\n", n,
            atDusk ? ("dusk+00:" + std::to_string(10 + n - 60)).c_str()
                   : ("07:" + std::to_string(10 + (n == 5 ? changedMinute : n % 40))).c_str(),
            n % 16 + 1);
        text += line;
    }
    return text;
}

int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

struct Case {
    const char* name;
    std::string heldTmr;               // the controller's events at each run's start
    std::vector<std::string> command;  // mivractl's words after --port
    int eventsSent;                    // frames the run must send after the look
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: download_changes_bench MIVRACTL [RUNS]\n");
        return 2;
    }
    const std::string ctl = fs::absolute(argv[1]).string();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path folder =
        fs::temp_directory_path() / ("mivra-changes-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The sun times of one place in one time zone, two seasons apart: the
    // controller holds the sun events at their midwinter times.
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    std::ofstream(folder / "sun.txt") << Schedule(0, true);
    if (!Prepare(ctl, folder, Schedule(0, false), "held") ||
        !Prepare(ctl, folder, Schedule(1, false), "wanted") ||
        !Prepare(ctl, folder, Schedule(0, true), "sun-winter",
                 {"--location", "52.52,13.405", "import", "--date", "2026-12-21"})) {
        std::fprintf(stderr, "mivractl import failed\n");
        return 1;
    }
    const std::vector<Case> cases = {
        {"download --replace, 1 of 128 differs",
         "held.tmr",
         {"download", "--replace", "wanted.tmr"},
         1},
        {"sun-update, 4 sun events changed",
         "sun-winter.tmr",
         {"--location", "52.52,13.405", "sun-update", "--date", "2026-06-21", "sun.txt"},
         4},
    };
    std::printf("%-40s %10s %10s %7s\n", "command", "measured s", "line s", "ratio");
    for (const Case& c : cases) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            cp290sim::SimProcess::Options options;
            options.args = {"--events", (folder / c.heldTmr).string()};
            options.logFile = true;
            cp290sim::SimProcess sim(options);
            std::vector<std::string> args = {"--port", sim.path()};
            args.insert(args.end(), c.command.begin(), c.command.end());
            const Run run = TimeOneRun(ctl, folder, args);
            if (run.seconds < 0 || Count(run.out, "Event ") != c.eventsSent) {
                std::fprintf(stderr, "%s: failed or sent other events:\n%s", c.name,
                             run.out.c_str());
                return 1;
            }
            times.push_back(run.seconds);
        }
        const double line = static_cast<double>(EventsRequestBytes + EventsReplyBytes +
                                                c.eventsSent * EventFrameBytes) /
                            BytesPerSecond;
        const double measured = Median(times);
        std::printf("%-40s %10.3f %10.3f %7.3f\n", c.name, measured, line, measured / line);
    }
    fs::remove_all(folder);
    return 0;
}
