// mivra-mqtt against the line's own time, with a real mosquitto broker and the
// simulated controller pacing the line at 600 baud:
//  - an MQTT ON, from its publishing to the last byte of its direct frame on
//    the line, against the frame's own time on the line, 22 bytes at 60 a
//    second. The simulator logs the frame when its bytes reach the pseudo-
//    terminal, all at once; it takes their last byte off the modelled line
//    22 byte times later, as a UART would send them. The broker's round trip
//    (publish to a subscription of one's own) is measured apart;
//  - a key report of the controller, from its last byte on the line to its
//    state on the broker. The simulator logs the report when it starts
//    sending it; its last byte is 12 bytes (200 ms) later on an idle line.
// Usage: mqtt_bench MIVRA_MQTT [RUNS]   (MIVRA_SIM names cp290-sim; medians of RUNS, default 7)
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sstream>

#include "mqtt/mqtt_test_fixture.h"
#include "tools/sim_process.h"

using namespace mqtttest;
using Clock = std::chrono::system_clock;

namespace {

constexpr double BytesPerSecond = 60.0;
constexpr double FrameSeconds = 22 / BytesPerSecond;
constexpr double ReportSeconds = 12 / BytesPerSecond;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double Since(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The simulator's log times (HH:MM:SS.mmm, local) of lines holding `what`.
std::vector<Clock::time_point> LogTimes(const std::string& log, const std::string& what) {
    const std::time_t now = Clock::to_time_t(Clock::now());
    std::tm midnight{};
    localtime_r(&now, &midnight);
    midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
    const Clock::time_point day = Clock::from_time_t(std::mktime(&midnight));
    std::vector<Clock::time_point> times;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        int h = 0, m = 0, s = 0, ms = 0;
        if (line.find(what) == std::string::npos ||
            std::sscanf(line.c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms) != 4)
            continue;
        times.push_back(day + std::chrono::hours(h) + std::chrono::minutes(m) +
                        std::chrono::seconds(s) + std::chrono::milliseconds(ms));
    }
    return times;
}

struct Setup {
    fs::path folder;
    std::unique_ptr<Broker> broker;
    std::unique_ptr<cp290sim::SimProcess> sim;
    std::unique_ptr<Child> bridge;

    Setup(const std::string& program, std::vector<std::string> simArgs,
          const std::vector<std::string>& units) {
        char name[] = "/tmp/mivra-mqtt-bench-XXXXXX";
        folder = ::mkdtemp(name);
        broker = std::make_unique<Broker>(folder);
        cp290sim::SimProcess::Options options;
        options.args = {"--link", (folder / "cp290").string()};
        options.args.insert(options.args.end(), simArgs.begin(), simArgs.end());
        options.logFile = true;
        sim = std::make_unique<cp290sim::SimProcess>(options);
        std::vector<std::string> args = {
            program, "--broker", "127.0.0.1:" + std::to_string(broker->Port()), "--port",
            (folder / "cp290").string(), "--poll", "3600",
            // Its own id: another bridge on this machine may hold the default.
            "--client-id", "mivra-bench-" + folder.filename().string()};
        for (const std::string& unit : units) {
            args.push_back("--unit");
            args.push_back(unit);
        }
        bridge = std::make_unique<Child>(args, folder / "bridge.log");
    }
    ~Setup() {
        bridge.reset();
        sim.reset();
        broker.reset();
        fs::remove_all(folder);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mqtt_bench MIVRA_MQTT [RUNS]\n");
        return 2;
    }
    const std::string program = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    std::vector<double> toFrame, toFrameBehind, roundTrips, fromReport;
    {
        Setup setup(program, {}, {"A1:switch"});
        Listener listener(setup.broker->Port());
        // The bridge serves, and has set the controller's clock at its start.
        if (!listener.WaitFor("mivra/status", "online", 15s) ||
            !listener.WaitFor("mivra/controller/status", "online", 15s)) {
            std::fprintf(stderr, "the bridge did not come online\n");
            return 1;
        }
        for (int i = 0; i < runs; ++i) {
            const std::size_t echoes = listener.On("bench/echo").size();
            const Clock::time_point sent = Clock::now();
            listener.Publish("bench/echo", std::to_string(i));
            if (!WaitUntil([&] { return listener.On("bench/echo").size() > echoes; }, 5s)) return 1;
            roundTrips.push_back(Since(sent, listener.On("bench/echo").back().when));
        }
        for (int i = 0; i < 2 * runs; ++i) {
            const std::size_t results = listener.On("mivra/A1/result").size();
            const std::size_t frames = LogTimes(setup.sim->logText(), " frame direct: ").size();
            // Half the commands apart from the last one's messages, as a
            // person's are; half right behind them, where the broker holds
            // the new message until its last ones to the bridge are
            // acknowledged (Nagle's rule, on mosquitto's sockets by default).
            const bool apart = i < runs;
            if (apart) std::this_thread::sleep_for(300ms);
            const Clock::time_point sent = Clock::now();
            listener.Publish("mivra/A1/set", i % 2 == 0 ? "ON" : "OFF");
            if (!WaitUntil([&] { return listener.On("mivra/A1/result").size() > results; }, 10s)) {
                std::fprintf(stderr, "no result for command %d\n", i);
                return 1;
            }
            const auto times = LogTimes(setup.sim->logText(), " frame direct: ");
            if (times.size() <= frames) return 1;
            (apart ? toFrame : toFrameBehind).push_back(Since(sent, times.back()));
        }
    }
    {
        // A key report every 2 s, A1 on first, then A2 ...
        std::vector<std::string> units;
        for (int unit = 1; unit <= runs; ++unit)
            units.push_back("A" + std::to_string(unit) + ":switch");
        Setup setup(program, {"--reports", "2"}, units);
        Listener listener(setup.broker->Port());
        const std::string last = "mivra/A" + std::to_string(runs) + "/state";
        if (!listener.WaitFor(last, "ON", std::chrono::seconds(2 * runs + 10))) {
            std::fprintf(stderr, "the reports did not all reach the broker\n");
            return 1;
        }
        const auto reports = LogTimes(setup.sim->logText(), "unsolicited report");
        for (int unit = 1; unit <= runs && unit <= static_cast<int>(reports.size()); ++unit) {
            const auto states = listener.On("mivra/A" + std::to_string(unit) + "/state");
            if (states.empty()) continue;
            const auto lastByte = reports[static_cast<std::size_t>(unit - 1)] +
                                  std::chrono::milliseconds(static_cast<int>(ReportSeconds * 1000));
            fromReport.push_back(Since(lastByte, states.front().when));
        }
    }

    const double before = Median(toFrame);
    const double frame = before + FrameSeconds;
    std::printf("measure seconds floor_seconds ratio\n");
    std::printf("mqtt_on_to_frame_last_byte %.4f %.4f %.3f\n", frame, FrameSeconds,
                frame / FrameSeconds);
    std::printf("mqtt_on_to_frame_written %.4f - -\n", before);
    const double behind = Median(toFrameBehind) + FrameSeconds;
    std::printf("mqtt_on_right_behind_the_last_to_frame_last_byte %.4f %.4f %.3f\n", behind,
                FrameSeconds, behind / FrameSeconds);
    std::printf("broker_round_trip %.4f - -\n", Median(roundTrips));
    std::printf("report_last_byte_to_state %.4f - -\n", Median(fromReport));
    return 0;
}
