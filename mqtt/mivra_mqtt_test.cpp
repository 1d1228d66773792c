// mivra-mqtt end to end: a real mosquitto broker on loopback, the simulated
// controller on a pseudo-terminal, and the bridge between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "ctl/timer_text.h"
#include "mqtt/mqtt_test_fixture.h"
#include "sun/test_time_zone.h"
#include "tools/sim_process.h"

namespace {

using namespace mqtttest;
using cp290sim::SimProcess;
using nlohmann::json;

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class BridgeEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveMosquitto())
            GTEST_SKIP() << "mosquitto is not installed (scripts/install-deps.sh)";
        char name[] = "/tmp/mivra-mqtt-test-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder_ = name;
        broker_ = std::make_unique<Broker>(folder_);
        ASSERT_TRUE(CanConnect(broker_->Port())) << ReadWhole(folder_ / "mosquitto.log");
    }
    void TearDown() override {
        bridge_.reset();
        sim_.reset();
        broker_.reset();
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    fs::path Link() const { return folder_ / "cp290"; }

    void StartSim(std::vector<std::string> extra = {}) {
        SimProcess::Options options;
        options.args = {"--link", Link().string()};
        options.args.insert(options.args.end(), extra.begin(), extra.end());
        options.stateFile = true;
        options.logFile = true;
        sim_ = std::make_unique<SimProcess>(options);
    }

    void StartBridge(std::vector<std::string> units = {"A1:light:Porch", "A3:switch:Kettle"},
                     std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {BridgeProgram(),
                                         "--broker",
                                         "127.0.0.1:" + std::to_string(broker_->Port()),
                                         "--port",
                                         Link().string(),
                                         "--poll",
                                         "5",
                                         "--verbose"};
        for (const std::string& unit : units) {
            args.push_back("--unit");
            args.push_back(unit);
        }
        args.insert(args.end(), extra.begin(), extra.end());
        bridge_ = std::make_unique<Child>(args, folder_ / "bridge.log");
    }

    std::string BridgeLog() const { return ReadWhole(folder_ / "bridge.log"); }
    std::string Directs() const {
        std::string frames;
        std::istringstream log(sim_->logText());
        for (std::string line; std::getline(log, line);)
            if (line.find(" frame direct: ") != std::string::npos) frames += line + "\n";
        return frames;
    }

    fs::path folder_;
    std::unique_ptr<Broker> broker_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<Child> bridge_;
};

// What Home Assistant's MQTT light (default schema) and switch platforms and
// its MQTT button read from a discovery config.
TEST_F(BridgeEndToEnd, DiscoveryConfigsAreWhatHomeAssistantReads) {
    StartSim({"--no-pacing"});
    Listener listener(broker_->Port());
    StartBridge();
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();

    const auto light = listener.Last("homeassistant/light/mivra/A1/config");
    const auto appliance = listener.Last("homeassistant/switch/mivra/A3/config");
    const auto button = listener.Last("homeassistant/button/mivra/clock/config");
    ASSERT_TRUE(light && appliance && button) << BridgeLog();
    // Retained: a client that comes later gets all three at once.
    Listener late(broker_->Port(), "homeassistant/#");
    ASSERT_TRUE(WaitUntil([&] { return late.Count() == 3; }, 5s));
    for (const Message& m : late.Messages()) {
        EXPECT_TRUE(m.retained) << m.topic;
    }

    const json device = {{"identifiers", {"mivra_cp290"}},
                         {"name", "CP290"},
                         {"manufacturer", "X10"},
                         {"model", "CP290 computer interface"},
                         {"sw_version", "mivra-mqtt " MIVRA_TEST_VERSION}};
    const json l = json::parse(*light);
    EXPECT_EQ(l["name"], "Porch");
    EXPECT_EQ(l["unique_id"], "mivra_A1");
    EXPECT_EQ(l["command_topic"], "mivra/A1/set");
    EXPECT_EQ(l["state_topic"], "mivra/A1/state");
    EXPECT_EQ(l["payload_on"], "ON");
    EXPECT_EQ(l["payload_off"], "OFF");
    EXPECT_EQ(l["brightness_command_topic"], "mivra/A1/brightness/set");
    EXPECT_EQ(l["brightness_state_topic"], "mivra/A1/brightness");
    EXPECT_EQ(l["brightness_scale"], 100);
    EXPECT_EQ(l["on_command_type"], "brightness");
    EXPECT_EQ(l["optimistic"], false);
    EXPECT_EQ(l["availability_topic"], "mivra/status");
    EXPECT_EQ(l["payload_available"], "online");
    EXPECT_EQ(l["payload_not_available"], "offline");
    EXPECT_EQ(l["device"], device);

    const json s = json::parse(*appliance);
    EXPECT_EQ(s["name"], "Kettle");
    EXPECT_EQ(s["unique_id"], "mivra_A3");
    EXPECT_EQ(s["command_topic"], "mivra/A3/set");
    EXPECT_EQ(s["state_topic"], "mivra/A3/state");
    EXPECT_EQ(s["state_on"], "ON");
    EXPECT_EQ(s["state_off"], "OFF");
    EXPECT_FALSE(s.contains("brightness_command_topic"));
    EXPECT_EQ(s["availability_topic"], "mivra/status");
    EXPECT_EQ(s["device"], device);

    const json b = json::parse(*button);
    EXPECT_EQ(b["name"], "Set clock");
    EXPECT_EQ(b["unique_id"], "mivra_clock");
    EXPECT_EQ(b["command_topic"], "mivra/clock/set");
    EXPECT_EQ(b["payload_press"], "PRESS");
    EXPECT_EQ(b["device"], device);
    // Unique ids are unique.
    EXPECT_NE(l["unique_id"], s["unique_id"]);

    // Home Assistant starting again asks for them again.
    const std::size_t before = listener.On("homeassistant/light/mivra/A1/config").size();
    listener.Publish("homeassistant/status", "online");
    EXPECT_TRUE(WaitUntil(
        [&] { return listener.On("homeassistant/light/mivra/A1/config").size() > before; }, 5s));

    // Pressing the button sets the controller's clock.
    listener.Publish("mivra/clock/set", "PRESS");
    EXPECT_TRUE(
        listener.WaitFor("mivra/clock/result", R"({"command":"SET CLOCK","outcome":"answered"})"))
        << BridgeLog();
    EXPECT_TRUE(sim_->state().clockSet);
}

TEST_F(BridgeEndToEnd, AUnitTakenOutOfTheConfigIsRemovedFromHomeAssistant) {
    StartSim({"--no-pacing"});
    Listener listener(broker_->Port());
    StartBridge({"A1:light", "A3:switch"});
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    EXPECT_TRUE(listener.Last("homeassistant/switch/mivra/A3/config").has_value());
    bridge_->Stop();
    // A3 taken out, A1 now a switch.
    StartBridge({"A1:switch"});
    EXPECT_TRUE(listener.WaitFor("homeassistant/switch/mivra/A3/config", "")) << BridgeLog();
    EXPECT_TRUE(listener.WaitFor("homeassistant/light/mivra/A1/config", "")) << BridgeLog();
    EXPECT_NE(listener.Last("homeassistant/switch/mivra/A1/config").value_or(""), "");
}

// The frames the controller receives for ON, OFF and a brightness, and the
// state and result each publishes.
TEST_F(BridgeEndToEnd, CommandsReachTheControllerAsTheirFrames) {
    StartSim();
    Listener listener(broker_->Port());
    StartBridge();
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();

    struct Case {
        std::string topic, payload, frame, state;
        std::optional<std::string> brightness;
    };
    const std::vector<Case> cases = {
        {"mivra/A3/set", "ON", "01 02 60 00 20 82", "ON", std::nullopt},
        {"mivra/A3/set", "off", "01 03 60 00 20 83", "OFF", std::nullopt},
        // 40 of 100 is slider position 4, dim level 9.
        {"mivra/A1/brightness/set", "40", "01 95 60 00 80 75", "ON", "40"},
        {"mivra/A1/brightness/set", "100", "01 05 60 00 80 e5", "ON", "100"},
        {"mivra/A1/brightness/set", "0", "01 03 60 00 80 e3", "OFF", "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic + " " + c.payload);
        const std::string address = c.topic.substr(6, 2);
        const std::size_t results = listener.On("mivra/" + address + "/result").size();
        listener.Publish(c.topic, c.payload);
        ASSERT_TRUE(WaitUntil(
            [&] { return listener.On("mivra/" + address + "/result").size() > results; }, 10s))
            << BridgeLog();
        EXPECT_NE(json::parse(*listener.Last("mivra/" + address + "/result"))["outcome"],
                  "refused");
        EXPECT_EQ(json::parse(*listener.Last("mivra/" + address + "/result"))["outcome"],
                  "answered");
        EXPECT_NE(Directs().find(c.frame), std::string::npos) << Directs();
        EXPECT_EQ(listener.Last("mivra/" + address + "/state"), c.state);
        if (c.brightness) {
            EXPECT_EQ(listener.Last("mivra/" + address + "/brightness"), c.brightness);
        }
    }
    const cp290sim::SimState state = sim_->state();
    EXPECT_FALSE(state.modules.at({'A', 1}).on);
    EXPECT_FALSE(state.modules.at({'A', 3}).on);

    // The whole house at once: one frame with every unit's bit.
    listener.Publish("mivra/house/A/set", "ON");
    EXPECT_TRUE(
        listener.WaitFor("mivra/house/A/result", R"({"command":"ON","outcome":"answered"})"))
        << BridgeLog();
    EXPECT_NE(Directs().find("01 02 60 ff ff 60"), std::string::npos) << Directs();
    EXPECT_TRUE(listener.WaitFor("mivra/A1/state", "ON"));
    EXPECT_TRUE(listener.WaitFor("mivra/A3/state", "ON"));
    EXPECT_TRUE(sim_->state().modules.at({'A', 16}).on);
}

// A whole house's transmission takes seconds: the controller's acknowledgement
// is said at once as "acknowledged", and the unit's report, seconds later,
// confirms the command as answered, no failure.
TEST_F(BridgeEndToEnd, AReportSecondsAfterTheAcknowledgementIsNoFailure) {
    StartSim({"--line-delay", "4000"});
    Listener listener(broker_->Port());
    StartBridge();
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    listener.Publish("mivra/house/A/set", "ON");
    EXPECT_TRUE(
        listener.WaitFor("mivra/house/A/result", R"({"command":"ON","outcome":"answered"})", 15s))
        << BridgeLog();
    std::vector<std::string> results;
    for (const auto& m : listener.On("mivra/house/A/result")) results.push_back(m.payload);
    EXPECT_EQ(results, (std::vector<std::string>{R"({"command":"ON","outcome":"acknowledged"})",
                                                 R"({"command":"ON","outcome":"answered"})"}));
    EXPECT_TRUE(listener.WaitFor("mivra/A1/state", "ON"));
}

TEST_F(BridgeEndToEnd, AConsoleKeyReachesTheStateTopic) {
    // The simulator presses A1 On after two seconds, then A2, A3 ...
    StartSim({"--reports", "2"});
    Listener listener(broker_->Port());
    StartBridge();
    EXPECT_TRUE(listener.WaitFor("mivra/A1/state", "ON", 8s)) << BridgeLog();
    EXPECT_TRUE(listener.WaitFor("mivra/A3/state", "ON", 10s)) << BridgeLog();
    // A2 is not configured: nothing is published for it.
    EXPECT_TRUE(listener.On("mivra/A2/state").empty());
    EXPECT_NE(BridgeLog().find("House code A Unit 2 On"), std::string::npos);
}

TEST_F(BridgeEndToEnd, StateStaysRetainedAcrossABridgeRestart) {
    StartSim({"--no-pacing"});
    {
        Listener listener(broker_->Port());
        StartBridge();
        ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
        listener.Publish("mivra/A3/set", "ON");
        ASSERT_TRUE(listener.WaitFor("mivra/A3/state", "ON")) << BridgeLog();
        // SIGTERM: a clean offline.
        EXPECT_EQ(bridge_->Stop(), 0);
        EXPECT_TRUE(listener.WaitFor("mivra/status", "offline", 3s));
    }
    // A new client (a restarted Home Assistant) sees the state at once, and the
    // restarted bridge does not take it back: it knows nothing newer.
    StartBridge();
    Listener late(broker_->Port());
    ASSERT_TRUE(late.WaitFor("mivra/status", "online")) << BridgeLog();
    std::this_thread::sleep_for(500ms);
    const std::vector<Message> states = late.On("mivra/A3/state");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].payload, "ON");
    EXPECT_TRUE(states[0].retained);
    EXPECT_TRUE(late.On("mivra/A1/state").empty()) << "A1 was never switched: unknown";
}

TEST_F(BridgeEndToEnd, AvailabilityFollowsTheController) {
    StartSim({"--no-pacing"});
    Listener listener(broker_->Port());
    StartBridge();
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    // Unplugged: the pseudo-terminal hangs up and its link goes.
    sim_.reset();
    EXPECT_TRUE(listener.WaitFor("mivra/status", "offline", 15s)) << BridgeLog();
    // A command meanwhile fails, and says how.
    listener.Publish("mivra/A3/set", "ON");
    EXPECT_TRUE(
        listener.WaitFor("mivra/A3/result", R"({"command":"ON","outcome":"port unavailable"})"))
        << BridgeLog();
    EXPECT_TRUE(listener.On("mivra/A3/state").empty());
    // Plugged in again.
    StartSim({"--no-pacing"});
    EXPECT_TRUE(listener.WaitFor("mivra/status", "online", 15s)) << BridgeLog();
    listener.Publish("mivra/A3/set", "ON");
    EXPECT_TRUE(listener.WaitFor("mivra/A3/state", "ON")) << BridgeLog();

    // A controller that stops answering on a port that stays open.
    sim_.reset();
    StartSim({"--silent"});
    EXPECT_TRUE(listener.WaitFor("mivra/status", "offline", 15s)) << BridgeLog();
}

TEST_F(BridgeEndToEnd, ABrokerRestartIsSurvived) {
    StartSim({"--no-pacing"});
    StartBridge();
    {
        Listener listener(broker_->Port());
        ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
        listener.Publish("mivra/A3/set", "ON");
        ASSERT_TRUE(listener.WaitFor("mivra/A3/state", "ON")) << BridgeLog();
    }
    // The broker keeps nothing across its restart; the bridge publishes
    // everything again and takes commands again.
    broker_->Stop();
    std::this_thread::sleep_for(1500ms);
    broker_->Start();
    Listener listener(broker_->Port());
    EXPECT_TRUE(listener.WaitFor("mivra/status", "online", 40s)) << BridgeLog();
    EXPECT_TRUE(listener.WaitFor("mivra/A3/state", "ON", 5s)) << BridgeLog();
    EXPECT_TRUE(listener.Last("homeassistant/light/mivra/A1/config").has_value());
    listener.Publish("mivra/A3/set", "OFF");
    EXPECT_TRUE(listener.WaitFor("mivra/A3/state", "OFF")) << BridgeLog();
}

TEST_F(BridgeEndToEnd, BadPayloadsAreRefusedAndSendNothing) {
    StartSim({"--no-pacing"});
    Listener listener(broker_->Port());
    // A command left retained would be run at every connection: it is not run at all.
    listener.Publish("mivra/A3/set", "ON", true);
    ASSERT_TRUE(listener.WaitFor("mivra/A3/set", "ON", 5s));
    StartBridge();
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    struct Case {
        std::string topic, payload, result;  // result: the topic the refusal is published on
    };
    const std::vector<Case> cases = {
        {"mivra/A1/set", "BANANA", "mivra/A1/result"},
        {"mivra/A1/set", "", "mivra/A1/result"},
        {"mivra/A1/brightness/set", "101", "mivra/A1/result"},
        {"mivra/A1/brightness/set", "-1", "mivra/A1/result"},
        {"mivra/A1/brightness/set", "4x", "mivra/A1/result"},
        {"mivra/A3/brightness/set", "50", "mivra/A3/result"},  // a switch
        {"mivra/house/A/set", "DIM", "mivra/house/A/result"},
        {"mivra/schedule/text/set", "Event 5 Munday 07:30 Normal On Level 0 House code B Unit 12",
         "mivra/schedule/result"},
        {"mivra/schedule/file/set", "short", "mivra/schedule/result"},
        {"mivra/A9/set", "ON", ""},  // not configured
        {"mivra/Z1/set", "ON", ""},  // no address
        {"mivra/house/Q/set", "ON", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic + " " + c.payload);
        const std::size_t refusals = CountOf(BridgeLog(), "ignored ");
        const std::size_t results = c.result.empty() ? 0 : listener.On(c.result).size();
        listener.Publish(c.topic, c.payload);
        EXPECT_TRUE(WaitUntil([&] { return CountOf(BridgeLog(), "ignored ") > refusals; }, 5s))
            << BridgeLog();
        if (c.result.empty()) continue;
        ASSERT_TRUE(WaitUntil([&] { return listener.On(c.result).size() > results; }, 5s));
        const std::string outcome = json::parse(*listener.Last(c.result))["outcome"];
        EXPECT_EQ(outcome.rfind("refused: ", 0), 0u) << outcome;
    }
    EXPECT_NE(BridgeLog().find("ignored the retained command on mivra/A3/set"), std::string::npos);
    EXPECT_EQ(Directs(), "");
    // And the bridge goes on.
    listener.Publish("mivra/A1/set", "ON");
    EXPECT_TRUE(listener.WaitFor("mivra/A1/state", "ON")) << BridgeLog();
    EXPECT_EQ(CountOf(Directs(), "frame direct"), 1u) << Directs();
}

// A schedule sent as text, then as a timer file's bytes: each time the
// controller holds exactly the schedule's events afterwards.
TEST_F(BridgeEndToEnd, ASchedulePublishedBecomesTheControllersEvents) {
    StartSim({"--no-pacing"});
    Listener listener(broker_->Port());
    StartBridge();
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    const std::string answered = R"({"command":"DOWNLOAD","outcome":"answered"})";

    listener.Publish("mivra/schedule/text/set",
                     "# week\n"
                     "Event 5 Mon-Fri 07:30 Normal On Level 0 House code B Unit 12\n"
                     "Event 6 Everyday 22:00 Normal Off Level 0 House code A Unit 1\n");
    ASSERT_TRUE(listener.WaitFor("mivra/schedule/result", answered, 30s)) << BridgeLog();
    cp290sim::SimState state = sim_->state();
    ASSERT_EQ(state.events.size(), 2u);
    EXPECT_EQ(state.events.at(5)[2], 7);   // hour
    EXPECT_EQ(state.events.at(5)[3], 30);  // minute
    EXPECT_TRUE(state.events.count(6));

    const TimerTextImport file =
        ImportTimerText("Event 9 Sunday 08:15 Normal Dim Level 6 House code C Unit 3\n");
    ASSERT_TRUE(file.table);
    std::string bytes;
    for (const TimerFrame& frame : *file.table)
        for (Byte b : ToBytes(frame)) bytes += static_cast<char>(b);
    const std::size_t results = listener.On("mivra/schedule/result").size();
    listener.Publish("mivra/schedule/file/set", bytes);
    ASSERT_TRUE(
        WaitUntil([&] { return listener.On("mivra/schedule/result").size() > results; }, 30s));
    EXPECT_EQ(listener.Last("mivra/schedule/result"), answered) << BridgeLog();
    state = sim_->state();
    ASSERT_EQ(state.events.size(), 1u) << "events 5 and 6 are cleared";
    EXPECT_EQ(state.events.at(9)[2], 8);
    EXPECT_EQ(state.events.at(9)[7], 0x65);  // level 6, Dim
}

// The daily sun update, run at start and on request: the controller holds
// today's time of the text schedule's sun event, read again at each run.
TEST_F(BridgeEndToEnd, TheSunUpdateSendsTodaysTimeOfTheSchedule) {
    const TimeZoneForTest berlin("CET-1CEST,M3.5.0,M10.5.0/3");  // the bridge inherits it
    const Location place{52.52, 13.405};
    const auto write = [&](const std::string& line) {
        std::ofstream(folder_ / "porch.txt") << line;
        const TimerTextImport today = ImportTimerText(line, SunTimesFor{place});
        EXPECT_TRUE(today.table);
        return (*today.table)[4];
    };
    TimerFrame wanted = write("Event 4 Everyday dusk+00:30 Normal On House code A Unit 3\n");
    StartSim({"--no-pacing"});
    Listener listener(broker_->Port());
    StartBridge({"A3:switch"}, {"--sun-schedule", (folder_ / "porch.txt").string(), "--location",
                                "52.52,13.405", "--sun-time", "23:59"});
    const std::string answered = R"({"command":"SUN UPDATE","outcome":"answered"})";
    ASSERT_TRUE(listener.WaitFor("mivra/sun/result", answered, 30s)) << BridgeLog();
    cp290sim::SimState state = sim_->state();
    ASSERT_TRUE(state.events.count(4)) << BridgeLog();
    EXPECT_EQ(state.events.at(4)[2], wanted.event.hour);
    EXPECT_EQ(state.events.at(4)[3], wanted.event.minute);
    EXPECT_NE(BridgeLog().find("Event 4 downloaded: dusk+00:30 is "), std::string::npos)
        << BridgeLog();

    // The text stays the source: changed, it is what the next run sends.
    wanted = write("Event 4 Everyday sunset-01:00 Normal On House code A Unit 3\n");
    const std::size_t results = listener.On("mivra/sun/result").size();
    listener.Publish("mivra/sun/update", "PRESS");
    ASSERT_TRUE(WaitUntil([&] { return listener.On("mivra/sun/result").size() > results; }, 30s));
    EXPECT_EQ(listener.Last("mivra/sun/result"), answered) << BridgeLog();
    state = sim_->state();
    EXPECT_EQ(state.events.at(4)[2], wanted.event.hour);
    EXPECT_EQ(state.events.at(4)[3], wanted.event.minute);

    // A line gone wrong since the start: refused, nothing sent.
    std::ofstream(folder_ / "porch.txt")
        << "Event 4 Everyday dusky Normal On House code A Unit 3\n";
    listener.Publish("mivra/sun/update", "PRESS");
    ASSERT_TRUE(WaitUntil(
        [&] {
            return listener.Last("mivra/sun/result").value_or("").find("refused") !=
                   std::string::npos;
        },
        30s))
        << BridgeLog();
    EXPECT_EQ(sim_->state().events.at(4)[3], wanted.event.minute);

    // A controller that stopped answering: the result says how the update
    // ended, and the log has the warning that says why.
    write("Event 4 Everyday sunset-02:00 Normal On House code A Unit 3\n");
    sim_.reset();
    StartSim({"--silent", "--no-pacing"});
    const std::size_t before = listener.On("mivra/sun/result").size();
    listener.Publish("mivra/sun/update", "PRESS");
    ASSERT_TRUE(WaitUntil([&] { return listener.On("mivra/sun/result").size() > before; }, 30s))
        << BridgeLog();
    EXPECT_EQ(listener.Last("mivra/sun/result"), R"({"command":"SUN UPDATE","outcome":"no reply"})")
        << BridgeLog();
    EXPECT_NE(BridgeLog().find("warning: No reply from CP290"), std::string::npos) << BridgeLog();
}

// Without a location a sun schedule is refused before anything starts, and
// says how to set one.
TEST_F(BridgeEndToEnd, ASunScheduleWithoutALocationIsRefusedAtStart) {
    std::ofstream(folder_ / "porch.txt") << "Event 4 Everyday dusk Normal On House code A Unit 3\n";
    StartBridge({"A3:switch"}, {"--sun-schedule", (folder_ / "porch.txt").string()});
    EXPECT_EQ(bridge_->Stop(0), 2) << BridgeLog();
    EXPECT_NE(BridgeLog().find("sun times need the location"), std::string::npos) << BridgeLog();
}

// Near the pole the sun's height hardly changes in a day, so dusk never comes:
// that is the day's matter, not a wrong schedule. The bridge starts, says so,
// and its update is refused with the reason, nothing sent.
TEST_F(BridgeEndToEnd, ASunTimeWithNoTimeTodayDoesNotStopTheBridge) {
    std::ofstream(folder_ / "pole.txt") << "Event 4 Everyday dusk Normal On House code A Unit 3\n";
    StartSim();
    Listener listener(broker_->Port());
    StartBridge({"A3:switch"},
                {"--sun-schedule", (folder_ / "pole.txt").string(), "--location", "89.9,0"});
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    EXPECT_NE(BridgeLog().find("no dusk at"), std::string::npos) << BridgeLog();
    ASSERT_TRUE(WaitUntil([&] { return !listener.On("mivra/sun/result").empty(); }, 30s))
        << BridgeLog();
    EXPECT_NE(listener.Last("mivra/sun/result")->find("refused"), std::string::npos)
        << *listener.Last("mivra/sun/result");
    EXPECT_EQ(sim_->state().events.count(4), 0u);
}

// Commands come faster than the line carries them: they wait in order, a
// unit's newest command replaces its waiting one, and the queue stays bounded.
TEST_F(BridgeEndToEnd, AFloodOfCommandsEndsInTheNewestState) {
    StartSim();  // paced: about a second a command
    Listener listener(broker_->Port());
    StartBridge({"A1:light", "A3:switch", "B2:switch"});
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    for (int i = 0; i < 60; ++i) {
        listener.Publish("mivra/A3/set", i % 2 == 0 ? "ON" : "OFF");
        listener.Publish("mivra/A1/brightness/set", std::to_string(i + 1));
    }
    listener.Publish("mivra/B2/set", "ON");
    listener.Publish("mivra/A3/set", "ON");
    EXPECT_TRUE(listener.WaitFor("mivra/B2/state", "ON", 20s)) << BridgeLog();
    EXPECT_TRUE(listener.WaitFor("mivra/A3/state", "ON", 10s)) << BridgeLog();
    EXPECT_TRUE(listener.WaitFor("mivra/A1/brightness", "60", 10s)) << BridgeLog();
    // Far fewer frames than commands went out, and the controller holds the last.
    EXPECT_LT(CountOf(Directs(), "frame direct"), 12u) << Directs();
    const cp290sim::SimState state = sim_->state();
    EXPECT_TRUE(state.modules.at({'A', 3}).on);
    EXPECT_TRUE(state.modules.at({'B', 2}).on);
    EXPECT_EQ(state.modules.at({'A', 1}).level, 6);  // 60 of 100: position 6, level 6
}

// mivractl beside the bridge, on the same port: every exchange of both is
// answered whole, and the bridge, listening between its own, takes none of
// mivractl's replies.
TEST_F(BridgeEndToEnd, MivractlBesideTheBridgeSharesThePort) {
    StartSim({"--clock-set"});
    Listener listener(broker_->Port());
    StartBridge({"A5:switch", "B7:switch"});
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    const std::string mivractl = std::getenv("MIVRACTL") ? std::getenv("MIVRACTL") : "mivractl";
    const std::vector<std::string> commands = {"time", "on B7", "base-house", "off B7", "time"};
    std::vector<int> statuses;
    std::thread beside([&] {
        for (const std::string& command : commands) {
            const std::string line = mivractl + " --port " + Link().string() + " " + command +
                                     " >>" + (folder_ / "ctl.log").string() + " 2>&1";
            statuses.push_back(std::system(line.c_str()));
        }
    });
    std::size_t results = 0;
    for (int i = 0; i < 6; ++i) {
        listener.Publish("mivra/A5/set", i % 2 == 0 ? "ON" : "OFF");
        EXPECT_TRUE(
            WaitUntil([&] { return listener.On("mivra/A5/result").size() > results; }, 15s));
        results = listener.On("mivra/A5/result").size();
        EXPECT_EQ(listener.Last("mivra/A5/result").value_or(""), std::string(R"({"command":")") +
                                                                     (i % 2 == 0 ? "ON" : "OFF") +
                                                                     R"(","outcome":"answered"})");
    }
    beside.join();
    EXPECT_EQ(statuses, std::vector<int>(commands.size(), 0)) << ReadWhole(folder_ / "ctl.log");
    EXPECT_EQ(ReadWhole(folder_ / "ctl.log").find("mivractl:"), std::string::npos)
        << ReadWhole(folder_ / "ctl.log");
    EXPECT_EQ(BridgeLog().find("warning"), std::string::npos) << BridgeLog();
    // What mivractl switched was in its own reply, so the bridge does not know it.
    EXPECT_TRUE(listener.On("mivra/B7/state").empty());
}

}  // namespace
