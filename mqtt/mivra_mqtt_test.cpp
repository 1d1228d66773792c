// mivra-mqtt end to end: a real mosquitto broker on loopback, the simulated
// controller on a pseudo-terminal, and the bridge between them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "link/unit_reports.h"
#include "mqtt/mqtt_client.h"
#include "mqtt/mqtt_test_fixture.h"
#include "mqtt/old_broker_fixture.h"
#include "mqtt/silent_host_fixture.h"
#include "sun/test_time_zone.h"
#include "sun/timer_text.h"
#include "tools/sim_process.h"

namespace {

using namespace mqtttest;
using cp290sim::SimProcess;
using nlohmann::json;
using namespace std::string_literals;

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
    // The bridge's client id is held on this machine: each test's bridge has
    // its own, so tests (and other checkouts' tests) run side by side.
    std::string ClientId() const { return "mivra-test-" + folder_.filename().string(); }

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
                                         "--client-id",
                                         ClientId(),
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

// What Home Assistant's MQTT light (default schema), switch, button, binary
// sensor and sensor platforms read from a discovery config.
TEST_F(BridgeEndToEnd, DiscoveryConfigsAreWhatHomeAssistantReads) {
    StartSim({"--no-pacing"});
    Listener listener(broker_->Port());
    StartBridge({"A1:light:Porch", "A3:switch:Kettle"}, {"--device-name", "Cellar CP290"});
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    ASSERT_TRUE(listener.WaitFor("mivra/controller/status", "online")) << BridgeLog();

    const std::vector<std::string> configs = {
        "homeassistant/light/mivra/A1/config",
        "homeassistant/switch/mivra/A3/config",
        "homeassistant/button/mivra/clock/config",
        "homeassistant/binary_sensor/mivra/controller/config",
        "homeassistant/binary_sensor/mivra/clock_set/config",
        "homeassistant/sensor/mivra/last_result/config",
    };
    std::map<std::string, json> c;
    for (const std::string& topic : configs) {
        const auto payload = listener.Last(topic);
        ASSERT_TRUE(payload) << topic << "\n" << BridgeLog();
        c[topic] = json::parse(*payload);
    }
    // Retained: a client that comes later gets them all at once, and no other.
    Listener late(broker_->Port(), "homeassistant/#");
    ASSERT_TRUE(WaitUntil([&] { return late.Count() == configs.size(); }, 5s));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(late.Count(), configs.size());
    for (const Message& m : late.Messages()) {
        EXPECT_TRUE(m.retained) << m.topic;
    }

    const json device = {{"identifiers", {"mivra_cp290"}},
                         {"name", "Cellar CP290"},
                         {"manufacturer", "X10"},
                         {"model", "CP290 computer interface"},
                         {"sw_version", "mivra-mqtt " MIVRA_TEST_VERSION}};
    const json origin = {{"name", "mivra-mqtt"}, {"sw_version", MIVRA_TEST_VERSION}};
    const json bridgeThere = {{"topic", "mivra/status"},
                              {"payload_available", "online"},
                              {"payload_not_available", "offline"}};
    const json controllerThere = {{"topic", "mivra/controller/status"},
                                  {"payload_available", "online"},
                                  {"payload_not_available", "offline"}};
    struct Entity {
        std::string topic, uniqueId, defaultEntityId;
        bool needsController;
    };
    const std::vector<Entity> entities = {
        {configs[0], "mivra_A1", "light.mivra_a1", true},
        {configs[1], "mivra_A3", "switch.mivra_a3", true},
        {configs[2], "mivra_clock", "button.mivra_clock", true},
        {configs[3], "mivra_controller", "binary_sensor.mivra_controller", false},
        {configs[4], "mivra_clock_set", "binary_sensor.mivra_clock_set", true},
        {configs[5], "mivra_last_result", "sensor.mivra_last_result", false},
    };
    for (const Entity& e : entities) {
        SCOPED_TRACE(e.topic);
        const json& j = c[e.topic];
        EXPECT_EQ(j["unique_id"], e.uniqueId);
        EXPECT_EQ(j["default_entity_id"], e.defaultEntityId);
        EXPECT_FALSE(j.contains("object_id")) << "deprecated";
        EXPECT_FALSE(j.contains("availability_topic"));
        EXPECT_EQ(j["availability_mode"], "all");
        EXPECT_EQ(j["availability"], e.needsController ? json::array({bridgeThere, controllerThere})
                                                       : json::array({bridgeThere}));
        EXPECT_EQ(j["device"], device);
        EXPECT_EQ(j["origin"], origin);
    }

    const json& l = c[configs[0]];
    EXPECT_EQ(l["name"], "Porch");
    EXPECT_EQ(l["command_topic"], "mivra/A1/set");
    EXPECT_EQ(l["state_topic"], "mivra/A1/state");
    EXPECT_EQ(l["payload_on"], "ON");
    EXPECT_EQ(l["payload_off"], "OFF");
    EXPECT_EQ(l["brightness_command_topic"], "mivra/A1/brightness/set");
    EXPECT_EQ(l["brightness_state_topic"], "mivra/A1/brightness");
    EXPECT_EQ(l["brightness_scale"], 100);
    EXPECT_EQ(l["on_command_type"], "brightness");
    EXPECT_EQ(l["optimistic"], false);

    const json& s = c[configs[1]];
    EXPECT_EQ(s["name"], "Kettle");
    EXPECT_EQ(s["command_topic"], "mivra/A3/set");
    EXPECT_EQ(s["state_topic"], "mivra/A3/state");
    EXPECT_EQ(s["state_on"], "ON");
    EXPECT_EQ(s["state_off"], "OFF");
    EXPECT_FALSE(s.contains("brightness_command_topic"));

    const json& b = c[configs[2]];
    EXPECT_EQ(b["name"], "Set clock");
    EXPECT_EQ(b["command_topic"], "mivra/clock/set");
    EXPECT_EQ(b["payload_press"], "PRESS");

    // The diagnostics, and what their state topics say now.
    const json& connected = c[configs[3]];
    EXPECT_EQ(connected["state_topic"], "mivra/controller/status");
    EXPECT_EQ(connected["payload_on"], "online");
    EXPECT_EQ(connected["device_class"], "connectivity");
    EXPECT_EQ(connected["entity_category"], "diagnostic");
    const json& clockSet = c[configs[4]];
    EXPECT_EQ(clockSet["state_topic"], "mivra/clock/state");
    EXPECT_EQ(clockSet["payload_on"], "ON");
    EXPECT_EQ(clockSet["entity_category"], "diagnostic");
    const json& last = c[configs[5]];
    EXPECT_EQ(last["state_topic"], "mivra/bridge/last_result");
    EXPECT_EQ(last["json_attributes_topic"], "mivra/bridge/last_result");
    EXPECT_EQ(last["entity_category"], "diagnostic");

    // Home Assistant starting again asks for them again.
    const std::size_t before = listener.On(configs[0]).size();
    listener.Publish("homeassistant/status", "online");
    EXPECT_TRUE(WaitUntil([&] { return listener.On(configs[0]).size() > before; }, 5s));

    // Pressing the button sets the controller's clock, and the last command
    // says so, retained.
    listener.Publish("mivra/clock/set", "PRESS");
    EXPECT_TRUE(
        listener.WaitFor("mivra/clock/result", R"({"command":"SET CLOCK","outcome":"answered"})"))
        << BridgeLog();
    EXPECT_TRUE(
        listener.WaitFor("mivra/bridge/last_result",
                         R"({"command":"SET CLOCK","outcome":"answered","target":"clock"})"));
    EXPECT_TRUE(sim_->state().clockSet);
}

// With a sun schedule the device also has its button and the daily run's sensor.
TEST_F(BridgeEndToEnd, ASunScheduleAddsItsButtonAndSensor) {
    std::ofstream(folder_ / "porch.txt") << "Event 4 Everyday dusk Normal On House code A Unit 3\n";
    StartSim({"--no-pacing"});
    Listener listener(broker_->Port());
    StartBridge({"A3:switch"},
                {"--sun-schedule", (folder_ / "porch.txt").string(), "--location", "52.52,13.405"});
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return listener.Last("homeassistant/button/mivra/sun/config") &&
                   listener.Last("homeassistant/sensor/mivra/sun_result/config");
        },
        5s));
    const json button = json::parse(*listener.Last("homeassistant/button/mivra/sun/config"));
    EXPECT_EQ(button["command_topic"], "mivra/sun/update");
    EXPECT_EQ(button["entity_category"], "config");
    const json sensor = json::parse(*listener.Last("homeassistant/sensor/mivra/sun_result/config"));
    EXPECT_EQ(sensor["state_topic"], "mivra/sun/last_result");
    EXPECT_EQ(sensor["entity_category"], "diagnostic");
    // The run at start, retained with its day.
    ASSERT_TRUE(WaitUntil([&] { return listener.Last("mivra/sun/last_result").has_value(); }, 30s))
        << BridgeLog();
    const json outcome = json::parse(*listener.Last("mivra/sun/last_result"));
    EXPECT_EQ(outcome["outcome"], "answered");
    EXPECT_EQ(outcome["date"].get<std::string>().size(), 10u);
    EXPECT_FALSE(outcome.contains("retry"));
}

TEST_F(BridgeEndToEnd, AUnitTakenOutOfTheConfigIsRemovedFromHomeAssistant) {
    StartSim({"--no-pacing"});
    Listener listener(broker_->Port());
    StartBridge({"A1:light", "A3:switch", "B2:switch"});
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    EXPECT_TRUE(listener.Last("homeassistant/switch/mivra/A3/config").has_value());
    listener.Publish("mivra/A1/brightness/set", "40");
    listener.Publish("mivra/A3/set", "ON");
    listener.Publish("mivra/B2/set", "ON");
    ASSERT_TRUE(listener.WaitFor("mivra/B2/state", "ON")) << BridgeLog();
    ASSERT_TRUE(listener.WaitFor("mivra/A1/brightness", "40")) << BridgeLog();
    bridge_->Stop();
    // A3 taken out, A1 now a switch, B2 kept.
    StartBridge({"A1:switch", "B2:switch"});
    EXPECT_TRUE(listener.WaitFor("homeassistant/switch/mivra/A3/config", "")) << BridgeLog();
    EXPECT_TRUE(listener.WaitFor("homeassistant/light/mivra/A1/config", "")) << BridgeLog();
    EXPECT_NE(listener.Last("homeassistant/switch/mivra/A1/config").value_or(""), "");
    // Their retained states go too: A3's, and the brightness of A1, a switch now.
    EXPECT_TRUE(listener.WaitFor("mivra/A3/state", "")) << BridgeLog();
    EXPECT_TRUE(listener.WaitFor("mivra/A1/brightness", "")) << BridgeLog();
    std::this_thread::sleep_for(300ms);
    Listener late(broker_->Port(), "mivra/+/+");
    ASSERT_TRUE(WaitUntil([&] { return late.Count() >= 2; }, 5s));
    std::this_thread::sleep_for(300ms);
    std::map<std::string, std::string> retained;
    for (const Message& m : late.Messages())
        if (m.retained && (m.topic.rfind("mivra/A", 0) == 0 || m.topic.rfind("mivra/B", 0) == 0))
            retained[m.topic] = m.payload;
    // The configured units' states stay.
    const std::map<std::string, std::string> expected = {{"mivra/A1/state", "ON"},
                                                         {"mivra/B2/state", "ON"}};
    EXPECT_EQ(retained, expected);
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

// A lamp that is on shows a brightness Home Assistant takes: never 0 (the
// lowest dim position is 1), and the controller's own report of the dimming,
// which names no level, leaves the brightness as it was.
TEST_F(BridgeEndToEnd, ALampThatIsOnKeepsABrightnessAboveZero) {
    StartSim();  // paced, with the report of each dim after its acknowledgement
    Listener listener(broker_->Port());
    StartBridge({"A1:light"}, {"--brightness-scale", "255"});
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    struct Case {
        std::string asked, shown;
    };
    for (const Case& c : std::vector<Case>{{"1", "1"}, {"3", "3"}, {"255", "255"}}) {
        SCOPED_TRACE(c.asked);
        const std::size_t reports = CountOf(sim_->logText(), "report: ");
        listener.Publish("mivra/A1/brightness/set", c.asked);
        ASSERT_TRUE(listener.WaitFor("mivra/A1/brightness", c.shown)) << BridgeLog();
        EXPECT_EQ(listener.Last("mivra/A1/state"), "ON");
        // The report of the dimming goes out after the acknowledgement, and
        // takes a fifth of a second on the line.
        ASSERT_TRUE(WaitUntil([&] { return CountOf(sim_->logText(), "report: ") > reports; }, 10s))
            << sim_->logText();
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(listener.Last("mivra/A1/brightness"), c.shown) << BridgeLog();
        EXPECT_EQ(listener.Last("mivra/A1/state"), "ON");
    }
    for (const Message& m : listener.On("mivra/A1/brightness")) {
        EXPECT_NE(m.payload, "0");
        EXPECT_NE(m.payload, "");
    }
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

// The controller's availability is its own topic: the bridge stays online
// while the controller comes and goes, and its last will says when the bridge
// itself is gone.
TEST_F(BridgeEndToEnd, AvailabilityFollowsTheController) {
    StartSim({"--no-pacing"});
    Listener listener(broker_->Port());
    StartBridge();
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    ASSERT_TRUE(listener.WaitFor("mivra/controller/status", "online")) << BridgeLog();
    // Unplugged: the pseudo-terminal hangs up and its link goes.
    sim_.reset();
    EXPECT_TRUE(listener.WaitFor("mivra/controller/status", "offline", 15s)) << BridgeLog();
    EXPECT_EQ(listener.Last("mivra/status"), "online");
    // A command meanwhile fails, and says how.
    listener.Publish("mivra/A3/set", "ON");
    EXPECT_TRUE(
        listener.WaitFor("mivra/A3/result", R"({"command":"ON","outcome":"port unavailable"})"))
        << BridgeLog();
    EXPECT_TRUE(listener.On("mivra/A3/state").empty());
    // Plugged in again, its console's keys pressed: they are read before any command.
    StartSim({"--no-pacing", "--reports", "1"});
    EXPECT_TRUE(listener.WaitFor("mivra/controller/status", "online", 15s)) << BridgeLog();
    EXPECT_TRUE(listener.WaitFor("mivra/A1/state", "ON", 15s)) << BridgeLog();
    listener.Publish("mivra/A3/set", "ON");
    EXPECT_TRUE(listener.WaitFor("mivra/A3/state", "ON")) << BridgeLog();

    // A controller that stops answering on a port that stays open.
    sim_.reset();
    StartSim({"--silent"});
    EXPECT_TRUE(listener.WaitFor("mivra/controller/status", "offline", 15s)) << BridgeLog();
    EXPECT_EQ(listener.Last("mivra/status"), "online");
    for (const Message& m : listener.On("mivra/status")) EXPECT_EQ(m.payload, "online");

    // The bridge lost without a word: the broker gives its last will.
    bridge_->Stop(SIGKILL);
    EXPECT_TRUE(listener.WaitFor("mivra/status", "offline", 60s)) << BridgeLog();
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
    // ... and taken off the broker, its clearing taken for no command.
    EXPECT_TRUE(listener.WaitFor("mivra/A3/set", "", 5s));
    Listener late(broker_->Port(), "mivra/A3/set");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(late.Count(), 0u) << "nothing stays retained";
    EXPECT_EQ(CountOf(BridgeLog(), "ignored mivra/A3/set"), 0u) << BridgeLog();
    EXPECT_EQ(Directs(), "");
    // And the bridge goes on.
    listener.Publish("mivra/A1/set", "ON");
    EXPECT_TRUE(listener.WaitFor("mivra/A1/state", "ON")) << BridgeLog();
    EXPECT_EQ(CountOf(Directs(), "frame direct"), 1u) << Directs();
}

// Bytes that are no UTF-8, control bytes, NULs and nothing at all, on every
// topic the bridge listens to: each refusal is valid JSON, and the bridge
// goes on serving.
TEST_F(BridgeEndToEnd, EveryTopicTakesMalformedBytesAndTheBridgeStaysUp) {
    StartSim({"--no-pacing"});
    Listener listener(broker_->Port());
    StartBridge();
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    const std::vector<std::string> topics = {
        "mivra/A1/set",       "mivra/A1/brightness/set", "mivra/A3/set",
        "mivra/house/A/set",  "mivra/schedule/text/set", "mivra/schedule/file/set",
        "mivra/sun/update",   "mivra/bridge/ping",       "mivra/bridge/here",
        "mivra/status",       "homeassistant/status",    "homeassistant/light/mivra/A1/config",
        "mivra/Z\xC3\xA9/set"};
    const std::vector<std::string> payloads = {
        "\xFF\xFE\xFD",
        "Event 5 Mon\xFF 07:30 Normal On House code B Unit 12\n",
        "\xC3",
        "O\0N"s,
        "\x1B[2J\x9B",
        std::string(5000, '\x80'),
        "",
    };
    for (const std::string& topic : topics)
        for (const std::string& payload : payloads) listener.Publish(topic, payload);
    // Served after all of them, in order: the bridge took every one.
    listener.Publish("mivra/A1/set", "ON");
    ASSERT_TRUE(listener.WaitFor("mivra/A1/state", "ON", 20s)) << BridgeLog();
    EXPECT_TRUE(bridge_->WaitExit(0ms) == std::nullopt) << BridgeLog();
    std::size_t refusals = 0;
    for (const Message& m : listener.Messages()) {
        if (m.topic.size() < 7 || m.topic.substr(m.topic.size() - 7) != "/result") continue;
        const json result = json::parse(m.payload, nullptr, false);
        ASSERT_FALSE(result.is_discarded()) << m.topic << ": " << m.payload;
        const std::string outcome = result["outcome"];
        if (outcome.rfind("refused: ", 0) == 0) ++refusals;
        EXPECT_EQ(outcome.find('\x1B'), std::string::npos) << outcome;
    }
    EXPECT_GT(refusals, 0u);
    EXPECT_EQ(CountOf(Directs(), "frame direct"), 1u) << Directs();
    EXPECT_EQ(BridgeLog().find('\x1B'), std::string::npos);
    EXPECT_EQ(listener.Last("mivra/status"), "online");
}

// An empty message is how an MQTT user deletes a retained one: it must never
// clear the controller. Clearing every event is asked for in words.
TEST_F(BridgeEndToEnd, AnEmptyScheduleClearsNothingAndNoEventsClearsAll) {
    StartSim({"--no-pacing"});
    Listener listener(broker_->Port());
    StartBridge();
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    const std::string answered = R"({"command":"DOWNLOAD","outcome":"answered"})";
    listener.Publish("mivra/schedule/text/set",
                     "Event 5 Mon-Fri 07:30 Normal On House code B Unit 12\n"
                     "Event 6 Everyday 22:00 Normal Off House code A Unit 1\n");
    ASSERT_TRUE(listener.WaitFor("mivra/schedule/result", answered, 30s)) << BridgeLog();
    ASSERT_EQ(sim_->state().events.size(), 2u);

    for (const std::string payload : {"", "\n# nothing\n"}) {
        SCOPED_TRACE(payload);
        const std::size_t results = listener.On("mivra/schedule/result").size();
        listener.Publish("mivra/schedule/text/set", payload);
        ASSERT_TRUE(
            WaitUntil([&] { return listener.On("mivra/schedule/result").size() > results; }, 10s));
        const std::string outcome = json::parse(*listener.Last("mivra/schedule/result"))["outcome"];
        EXPECT_EQ(outcome.rfind("refused: no event line", 0), 0u) << outcome;
        EXPECT_EQ(sim_->state().events.size(), 2u);
    }
    listener.Publish("mivra/schedule/text/set", "No events\n");
    ASSERT_TRUE(WaitUntil([&] { return sim_->state().events.empty(); }, 30s)) << BridgeLog();
    EXPECT_TRUE(listener.WaitFor("mivra/schedule/result", answered));
}

long PeakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Under MQTT 5 the broker is told the largest packet the bridge takes, and
// drops a larger message for it: a 2 MiB schedule never reaches the bridge,
// whose peak memory stays where it was. A message just past the room still
// comes, and is refused by its length with a result saying so. Under 3.1.1,
// which has no such word, a 2 MiB message comes too and is refused the same
// way; libmosquitto holds it whole, as its packet and as its message, but the
// bridge never copies it, so the peak grows by twice the message and no more.
// Each time the bridge serves the next command.
TEST_F(BridgeEndToEnd, AMessagePastTheRoomNeverComesOrIsRefusedByItsLength) {
    StartSim({"--no-pacing"});
    Listener listener(broker_->Port());
    struct Case {
        const char* protocol;
        std::size_t size;
        bool comes;
        std::optional<long> mostGrownKb;  // the bridge's peak memory's growth at most
    };
    constexpr std::size_t TwoMiB = 2u << 20;
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps freed blocks in quarantine and pads every block,
    // so a message that is received, freed and received again as libmosquitto
    // does counts more than twice: only a message that never comes is measured.
    constexpr std::optional<long> TwiceTheMessageAndNoMore = std::nullopt;
#else
    constexpr std::optional<long> TwiceTheMessageAndNoMore = TwoMiB / 1024 * 5 / 2;
#endif
    const std::vector<Case> cases = {
        {"auto", TwoMiB, false, 256},
        {"auto", MessageRoom + 1, true, std::nullopt},
        {"3.1.1", TwoMiB, true, TwiceTheMessageAndNoMore},
    };
    bool on = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + ", " + std::to_string(c.size) + " bytes");
        const std::size_t logStart = BridgeLog().size();  // the log of this case's bridge
        StartBridge({"A1:light:Porch"}, {"--protocol", c.protocol});
        ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
        const std::size_t results = listener.On("mivra/schedule/result").size();
        const long before = PeakKilobytes(bridge_->Pid());
        ASSERT_GT(before, 0);
        std::string huge;
        huge.reserve(c.size);
        while (huge.size() < c.size)
            huge += "# the same comment line, again and again, to the end\n";
        huge.resize(c.size);
        listener.Publish("mivra/schedule/text/set", huge);
        // The broker sends a client's messages in order: once the command
        // after it is served, the huge one came or never will.
        on = !on;
        listener.Publish("mivra/A1/set", on ? "ON" : "OFF");
        ASSERT_TRUE(listener.WaitFor("mivra/A1/state", on ? "ON" : "OFF", 30s)) << BridgeLog();
        const std::string refusal = R"({"command":"","outcome":"refused: a message of )" +
                                    std::to_string(c.size) +
                                    R"( bytes; the bridge takes at most 1048576"})";
        if (c.comes) {
            EXPECT_TRUE(listener.WaitFor("mivra/schedule/result", refusal, 10s)) << BridgeLog();
        } else {
            std::this_thread::sleep_for(500ms);
            EXPECT_EQ(listener.On("mivra/schedule/result").size(), results);
            EXPECT_EQ(BridgeLog().find("received mivra/schedule/text/set", logStart),
                      std::string::npos);
        }
        const long grown = PeakKilobytes(bridge_->Pid()) - before;
        std::printf("[ peak memory ] %s, %zu bytes: grown by %ld kB\n", c.protocol, c.size, grown);
        if (c.mostGrownKb) {
            EXPECT_LE(grown, *c.mostGrownKb) << BridgeLog();
        }
        EXPECT_EQ(bridge_->Stop(), 0) << BridgeLog();
        ASSERT_TRUE(listener.WaitFor("mivra/status", "offline", 5s));
    }
}

// A broker that speaks only MQTT 3.1.1 refuses MQTT 5, by name or by closing
// the connection unanswered: the bridge says so once, at info, and serves it
// with 3.1.1, commands, states and its last "offline" alike.
TEST_F(BridgeEndToEnd, ABrokerOfMqtt311OnlyIsServedWith311) {
    StartSim({"--no-pacing"});
    struct Case {
        OldBroker::Refusal refusal;
        std::string said;
    };
    const std::vector<Case> cases = {
        {OldBroker::Refusal::Connack, " refuses MQTT 5: using MQTT 3.1.1 with it"},
        {OldBroker::Refusal::Close, " closed an MQTT 5 connection unanswered: trying MQTT 3.1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        OldBroker broker(c.refusal);
        ASSERT_GT(broker.Port(), 0);
        const std::size_t logStart = BridgeLog().size();
        StartBridge({"A1:light:Porch"}, {"--broker", "127.0.0.1:" + std::to_string(broker.Port())});
        ASSERT_TRUE(WaitUntil([&] { return broker.WasPublished("mivra/status", "online"); }, 15s))
            << BridgeLog();
        EXPECT_EQ(broker.Levels(), (std::vector<int>{5, 4}));
        const std::string log = BridgeLog().substr(logStart);
        EXPECT_EQ(CountOf(log, "mivra-mqtt: the broker 127.0.0.1:" + std::to_string(broker.Port()) +
                                   c.said),
                  1u)
            << log;
        EXPECT_EQ(log.find("warning"), std::string::npos) << log;
        const std::vector<std::string> subscribed = broker.Subscribed();
        EXPECT_NE(std::find(subscribed.begin(), subscribed.end(), "mivra/+/set"), subscribed.end());

        ASSERT_TRUE(broker.Send("mivra/A1/set", "ON"));
        EXPECT_TRUE(WaitUntil([&] { return broker.WasPublished("mivra/A1/state", "ON"); }, 10s))
            << BridgeLog();
        EXPECT_EQ(bridge_->Stop(), 0) << BridgeLog();
        EXPECT_TRUE(broker.WasPublished("mivra/status", "offline"));
        EXPECT_EQ(broker.Levels(), (std::vector<int>{5, 4}));
    }
}

// A broker on a machine that is switched off: SIGTERM while the bridge tries
// to connect to it ends the bridge at once, as a clean stop, not after the
// system's TCP connect timeout of about two minutes.
TEST_F(BridgeEndToEnd, SigtermWhileTheBrokersHostDoesNotAnswerEndsTheBridgeAtOnce) {
    SilentHost silent;
    ASSERT_GT(silent.Port(), 0);
    StartSim({"--no-pacing"});
    StartBridge({"A1:light:Porch"}, {"--broker", "127.0.0.1:" + std::to_string(silent.Port())});
    ASSERT_TRUE(WaitUntil([&] { return BridgeLog().find(": port ") != std::string::npos; }, 10s))
        << BridgeLog();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(bridge_->Running()) << BridgeLog();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(bridge_->Stop(), 0) << BridgeLog();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << BridgeLog();
}

// One bridge a prefix on a broker: a second one refuses to start, whatever
// its client id, and the first goes on as it was.
TEST_F(BridgeEndToEnd, ASecondBridgeOnTheSamePrefixRefusesToStart) {
    StartSim({"--no-pacing"});
    Listener listener(broker_->Port());
    StartBridge();
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    const std::vector<std::string> common = {BridgeProgram(), "--broker",
                                             "127.0.0.1:" + std::to_string(broker_->Port()),
                                             "--port", Link().string()};
    struct Case {
        std::vector<std::string> extra;
        std::string said;
    };
    const std::vector<Case> cases = {
        // Another machine's bridge, as its client id differs.
        {{"--client-id", "elsewhere"}, "another bridge serves the topics under mivra/"},
        // On this machine with the same client id: the broker would drop the
        // first connection for the second, so it is refused at once.
        {{"--client-id", ClientId()},
         "another mivra-mqtt on this machine uses the client id " + ClientId()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> args = common;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const fs::path log = folder_ / "second.log";
        fs::remove(log);
        Child second(args, log);
        EXPECT_EQ(second.WaitExit(15s), 2) << ReadWhole(log);
        EXPECT_NE(ReadWhole(log).find(c.said), std::string::npos) << ReadWhole(log);
    }
    EXPECT_NE(BridgeLog().find("another bridge ("), std::string::npos) << BridgeLog();
    EXPECT_TRUE(bridge_->WaitExit(0ms) == std::nullopt);
    // The first bridge's availability and commands are as they were.
    EXPECT_EQ(listener.Last("mivra/status"), "online");
    listener.Publish("mivra/A1/set", "ON");
    EXPECT_TRUE(listener.WaitFor("mivra/A1/state", "ON")) << BridgeLog();
}

// What cannot work as written ends the start with exit status 2, which the
// service does not restart, and says what was wrong.
TEST_F(BridgeEndToEnd, ASettingThatCannotWorkEndsTheStartWithStatusTwo) {
    const fs::path config = folder_ / "bridge.ini";
    const fs::path fifo = folder_ / "password.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path empty = folder_ / "empty-password";
    std::ofstream(empty).close();
    struct Case {
        std::string configText;
        std::vector<std::string> extra;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"[units]\nA1 = light Porch\x1B[2J\n", {}, "bridge.ini line 2: \"Porch\\x1B[2J\""},
        {"[mqtt]\nprefix = mi\x01vra\n", {}, "bridge.ini line 2: \"mi\\x01vra\""},
        {"[mqtt]\nclient_id = a\xFF"
         "b\n",
         {},
         "bridge.ini line 2: \"a\\xFFb\""},
        {"[mqtt]\nuser = me\n", {"--password-file", fifo.string()}, "is not a regular file"},
        {"[mqtt]\nuser = me\n", {"--password-file", empty.string()}, "is empty"},
        {"[mqtt]\n", {"--password-file", empty.string()}, "a password file names no user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::ofstream(config, std::ios::binary) << c.configText;
        std::vector<std::string> args = {BridgeProgram(),
                                         "--config",
                                         config.string(),
                                         "--client-id",
                                         ClientId(),
                                         "--broker",
                                         "127.0.0.1:" + std::to_string(broker_->Port())};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const fs::path log = folder_ / "start.log";
        fs::remove(log);
        Child start(args, log);
        EXPECT_EQ(start.WaitExit(10s), 2) << ReadWhole(log);
        EXPECT_NE(ReadWhole(log).find(c.said), std::string::npos) << ReadWhole(log);
        EXPECT_EQ(ReadWhole(log).find('\x1B'), std::string::npos);
    }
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

    // Commands are taken once the bridge serves its topics, which its
    // availability says.
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();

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
    // What mivractl switched came in its own reply, which it handed on to the bridge.
    EXPECT_TRUE(listener.WaitFor("mivra/B7/state", "OFF", 5s)) << BridgeLog();
    const std::vector<Message> b7 = listener.On("mivra/B7/state");
    EXPECT_TRUE(std::any_of(b7.begin(), b7.end(), [](const Message& m) {
        return m.payload == "ON";
    })) << BridgeLog();
}

// On a line that never stops sending, the bridge reads no longer than the
// monitor does: mivractl beside it gets the line, and so do its own commands.
TEST_F(BridgeEndToEnd, ALineThatNeverStopsDoesNotKeepThePortFromOthers) {
    StartSim({"--stream-ff"});
    Listener listener(broker_->Port());
    StartBridge({"A5:switch"});
    ASSERT_TRUE(listener.WaitFor("mivra/controller/status", "offline")) << BridgeLog();
    const std::string mivractl = std::getenv("MIVRACTL") ? std::getenv("MIVRACTL") : "mivractl";
    const std::string err = (folder_ / "ctl.err").string();
    for (int i = 0; i < 3; ++i) {
        const std::string line =
            mivractl + " --port " + Link().string() + " time >/dev/null 2>" + err;
        std::system(line.c_str());
        // It had the line: what came back was no clock reply.
        EXPECT_EQ(ReadWhole(err), "mivractl: Bad reply from CP290\n") << BridgeLog();
    }
    listener.Publish("mivra/A5/set", "ON");
    EXPECT_TRUE(WaitUntil([&] { return !listener.On("mivra/A5/result").empty(); }, 20s))
        << BridgeLog();
    EXPECT_EQ(listener.Last("mivra/A5/result").value_or("").find("busy"), std::string::npos)
        << listener.Last("mivra/A5/result").value_or("");
}

// More commands for more targets than the queue holds: the one dropped says
// so on its result topic and as the last command's result.
TEST_F(BridgeEndToEnd, ACommandDroppedByAFullQueueIsPublishedAsItsResult) {
    StartSim();  // paced: about a second a command
    Listener listener(broker_->Port());
    std::vector<std::string> units;
    for (char house : {'A', 'B', 'C'})
        for (int unit = 1; unit <= 16; ++unit)
            units.push_back(std::string(1, house) + std::to_string(unit) + ":switch");
    StartBridge(units);
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    for (const std::string& unit : units)
        listener.Publish("mivra/" + unit.substr(0, unit.find(':')) + "/set", "ON");
    const std::string dropped = R"({"command":"ON","outcome":"dropped: queue full"})";
    ASSERT_TRUE(WaitUntil([&] { return listener.Last("mivra/C16/result") == dropped; }, 15s))
        << BridgeLog();
    EXPECT_NE(BridgeLog().find("dropped mivra/C16/set"), std::string::npos) << BridgeLog();
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto last = listener.Last("mivra/bridge/last_result");
            return last && last->find("dropped: queue full") != std::string::npos;
        },
        5s));
}

// The controller's clock: set at start, set again when a reply's status
// byte says the controller lost it (its power failed), and shown to Home
// Assistant either way; with set-clock no it is only shown.
TEST_F(BridgeEndToEnd, TheControllersClockIsSetAtStartAndAfterItWasLost) {
    StartSim({"--no-pacing"});  // its clock not set, as after a power failure
    Listener listener(broker_->Port());
    StartBridge();
    ASSERT_TRUE(WaitUntil([&] { return sim_->state().clockSet; }, 15s)) << BridgeLog();
    EXPECT_TRUE(listener.WaitFor("mivra/clock/state", "ON", 10s)) << BridgeLog();
    EXPECT_NE(BridgeLog().find("setting the controller's clock: the bridge started"),
              std::string::npos)
        << BridgeLog();

    // Its power fails and comes back: its replies say the clock is lost.
    sim_.reset();
    StartSim({"--no-pacing"});
    EXPECT_TRUE(WaitUntil([&] { return sim_->state().clockSet; }, 30s)) << BridgeLog();
    EXPECT_NE(BridgeLog().find("setting the controller's clock: the controller says its clock "
                               "was lost"),
              std::string::npos)
        << BridgeLog();
    EXPECT_TRUE(listener.WaitFor("mivra/clock/state", "ON", 10s)) << BridgeLog();
    bool shownLost = false;
    for (const Message& m : listener.On("mivra/clock/state")) shownLost |= m.payload == "OFF";
    EXPECT_TRUE(shownLost) << "Home Assistant saw the clock lost in between";

    // Not allowed: the clock is left alone, and shown as it is.
    bridge_->Stop();
    sim_.reset();
    StartSim({"--no-pacing"});
    StartBridge({"A1:light"}, {"--set-clock", "no"});
    EXPECT_TRUE(listener.WaitFor("mivra/clock/state", "OFF", 15s)) << BridgeLog();
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(sim_->state().clockSet) << BridgeLog();
}

// The day summer time begins the computer's clock moves by an hour, and so
// must the controller's. The zone here changes its offset a few seconds after
// the bridge starts.
TEST_F(BridgeEndToEnd, TheClockIsSetAgainWhenTheUtcOffsetChanges) {
    // Time enough for the bridge to start and look at the offset first, even
    // on a busy machine.
    const std::time_t soon = std::time(nullptr) + 12;
    std::tm utc{};
    gmtime_r(&soon, &utc);
    // Standard time is UTC; summer time, an hour east, begins at `soon` and
    // ends a day later (or, past the year's last day, early in the next).
    char zone[96];
    std::snprintf(zone, sizeof zone, "XST0XDT-1,%d/%02d:%02d:%02d,%d/%02d:%02d:%02d", utc.tm_yday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec, (utc.tm_yday + 1) % 365, utc.tm_hour,
                  utc.tm_min, utc.tm_sec);
    const TimeZoneForTest changing(zone);
    StartSim({"--no-pacing", "--clock-set"});
    Listener listener(broker_->Port());
    StartBridge();
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    ASSERT_LT(std::time(nullptr), soon) << "the bridge started after the change it is to see";
    EXPECT_TRUE(WaitUntil(
        [&] {
            return BridgeLog().find(
                       "setting the controller's clock: the local time's offset from "
                       "UTC changed") != std::string::npos;
        },
        30s))
        << zone << "\n"
        << BridgeLog();
    EXPECT_TRUE(WaitUntil([&] { return CountOf(BridgeLog(), "clock set: ") >= 2; }, 10s))
        << BridgeLog();
}

// The daily run, at start: the controller ends up holding the text's whole
// schedule for the day, a fixed event it lost put back; a run that fails is
// tried again by itself, and each outcome is published.
TEST_F(BridgeEndToEnd, TheDailyRunPutsTheWholeScheduleBackAndIsTriedAgainUntilItWorks) {
    const TimeZoneForTest berlin("CET-1CEST,M3.5.0,M10.5.0/3");  // the bridge inherits it
    std::ofstream(folder_ / "porch.txt")
        << "Event 4 Everyday dusk+00:30 Normal On House code A Unit 3\n"
           "Event 5 Mon-Fri 07:30 Normal On House code B Unit 12\n";
    // The controller does not answer at first.
    StartSim({"--silent", "--no-pacing"});
    Listener listener(broker_->Port());
    StartBridge({"A3:switch"}, {"--sun-schedule", (folder_ / "porch.txt").string(), "--location",
                                "52.52,13.405", "--sun-time", "23:59", "--sun-retry", "10"});
    ASSERT_TRUE(WaitUntil([&] { return listener.Last("mivra/sun/last_result").has_value(); }, 30s))
        << BridgeLog();
    const json failed = json::parse(*listener.Last("mivra/sun/last_result"));
    EXPECT_EQ(failed["outcome"], "no reply");
    EXPECT_TRUE(failed.contains("retry")) << failed.dump();
    EXPECT_EQ(listener.Last("mivra/sun/result"),
              R"({"command":"SUN UPDATE","outcome":"no reply"})");

    // It answers again: the retry sends the whole schedule, unasked.
    sim_.reset();
    StartSim({"--no-pacing"});
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto last = listener.Last("mivra/sun/last_result");
            return last && json::parse(*last)["outcome"] == "answered";
        },
        40s))
        << BridgeLog();
    cp290sim::SimState state = sim_->state();
    EXPECT_TRUE(state.events.count(4));
    ASSERT_TRUE(state.events.count(5));
    EXPECT_EQ(state.events.at(5)[2], 7);
    EXPECT_FALSE(json::parse(*listener.Last("mivra/sun/last_result")).contains("retry"));

    // Another program clears the fixed event; the next run puts it back and
    // sends nothing else.
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    const std::string mivractl = std::getenv("MIVRACTL") ? std::getenv("MIVRACTL") : "mivractl";
    std::ofstream(folder_ / "fewer.txt")
        << "Event 4 Everyday dusk+00:30 Normal On House code A Unit 3\n";
    const std::string line = mivractl + " --location 52.52,13.405 --port " + Link().string() +
                             " sun-update " + (folder_ / "fewer.txt").string() + " >>" +
                             (folder_ / "ctl.log").string() + " 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << ReadWhole(folder_ / "ctl.log");
    ASSERT_FALSE(sim_->state().events.count(5));
    const std::size_t results = listener.On("mivra/sun/result").size();
    listener.Publish("mivra/sun/update", "PRESS");
    ASSERT_TRUE(WaitUntil([&] { return listener.On("mivra/sun/result").size() > results; }, 30s));
    EXPECT_EQ(listener.Last("mivra/sun/result"), R"({"command":"SUN UPDATE","outcome":"answered"})")
        << BridgeLog();
    EXPECT_TRUE(sim_->state().events.count(5));
    EXPECT_NE(BridgeLog().find("1 event already as the file has it"), std::string::npos)
        << BridgeLog();
}

// A schedule published as text may follow the sun once the bridge knows where
// it is; without a location such a schedule is refused and says why.
TEST_F(BridgeEndToEnd, AScheduleTextMayUseSunWordsWithALocation) {
    const TimeZoneForTest berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    const std::string text = "Event 7 Everyday sunset-00:10 Normal On House code A Unit 3\n";
    const TimerTextImport today = ImportTimerText(text, SunTimesFor{Location{52.52, 13.405}});
    ASSERT_TRUE(today.table);
    StartSim({"--no-pacing"});
    Listener listener(broker_->Port());
    StartBridge({"A3:switch"});
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    listener.Publish("mivra/schedule/text/set", text);
    ASSERT_TRUE(WaitUntil([&] { return listener.Last("mivra/schedule/result").has_value(); }, 10s));
    EXPECT_NE(listener.Last("mivra/schedule/result")->find("refused: "), std::string::npos);
    EXPECT_NE(listener.Last("mivra/schedule/result")->find("sun times need the location"),
              std::string::npos)
        << *listener.Last("mivra/schedule/result");
    EXPECT_TRUE(sim_->state().events.empty());

    bridge_->Stop();
    StartBridge({"A3:switch"}, {"--location", "52.52,13.405"});
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online")) << BridgeLog();
    listener.Publish("mivra/schedule/text/set", text);
    ASSERT_TRUE(listener.WaitFor("mivra/schedule/result",
                                 R"({"command":"DOWNLOAD","outcome":"answered"})", 30s))
        << BridgeLog();
    const cp290sim::SimState state = sim_->state();
    ASSERT_TRUE(state.events.count(7));
    EXPECT_EQ(state.events.at(7)[2], (*today.table)[7].event.hour);
    EXPECT_EQ(state.events.at(7)[3], (*today.table)[7].event.minute);
}

// "House code A Unit 3 On": what every listener says of one report, without the
// time at which it heard of it.
std::string ReportWords(const std::string& line) {
    const std::size_t at = line.find("House code ");
    return at == std::string::npos ? std::string() : line.substr(at);
}

// The reports the simulated controller sent from its log's byte `from` to
// `to`: its console's keys and the units' answers to direct commands.
std::vector<std::string> ReportsSent(const std::string& log, std::size_t from, std::size_t to) {
    std::vector<std::string> sent;
    std::istringstream lines(log.substr(from, to - from));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("report: ");
        if (at == std::string::npos) continue;
        std::vector<Byte> bytes;
        std::istringstream hex(line.substr(at + 8));
        for (unsigned value; hex >> std::hex >> value;) bytes.push_back(static_cast<Byte>(value));
        if (const auto report = DecodeUnitReport(bytes, std::chrono::system_clock::now()))
            sent.push_back(ReportWords(ReportLine(*report)));
    }
    return sent;
}

// What of `expected` is missing from `heard`, each counted as often as it was sent.
std::vector<std::string> Missing(std::vector<std::string> expected,
                                 std::vector<std::string> heard) {
    std::sort(expected.begin(), expected.end());
    std::sort(heard.begin(), heard.end());
    std::vector<std::string> missing;
    std::set_difference(expected.begin(), expected.end(), heard.begin(), heard.end(),
                        std::back_inserter(missing));
    return missing;
}

std::vector<std::string> ReportsIn(const std::string& text, const std::string& marker) {
    std::vector<std::string> heard;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(marker) != std::string::npos && !ReportWords(line).empty())
            heard.push_back(ReportWords(line));
    return heard;
}

// Minutes of everything at once on the paced line: console keys every 1.5 to
// 3 s, a bridge command every 2 s, mivractl commands and two monitors. Every
// listener hears every report, whoever read it from the line, and the bridge's
// states end as the controller's.
TEST_F(BridgeEndToEnd, EveryReportReachesEveryListener) {
    StartSim({"--reports", "1.5-3"});
    Listener listener(broker_->Port());
    // House A: the console's keys; B: the bridge's commands; C: mivractl's.
    std::vector<std::string> units;
    for (int n = 1; n <= 16; ++n) units.push_back("A" + std::to_string(n) + ":switch");
    for (const char* unit : {"B1", "B2", "B3", "C1", "C2", "C3"})
        units.push_back(std::string(unit) + ":switch");
    // A client id of its own: other bridges may run on this machine meanwhile.
    StartBridge(units, {"--client-id", "mivra-every-report-" + std::to_string(::getpid())});
    ASSERT_TRUE(listener.WaitFor("mivra/status", "online", 20s)) << BridgeLog();
    const std::string mivractl = std::getenv("MIVRACTL") ? std::getenv("MIVRACTL") : "mivractl";
    Child first({mivractl, "--port", Link().string(), "monitor"}, folder_ / "first.txt");
    Child second({mivractl, "--port", Link().string(), "monitor"}, folder_ / "second.txt");
    std::this_thread::sleep_for(1500ms);
    // From here on every listener runs: each is owed every report.
    const std::size_t from = sim_->logText().size();

    constexpr auto Run = 150s;
    const auto end = std::chrono::steady_clock::now() + Run;
    std::vector<std::string> failed;
    std::thread commands([&] {
        for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
            const std::string command =
                std::string(i % 2 == 0 ? "on" : "off") + " C" + std::to_string(1 + (i / 2) % 3);
            const std::string line = mivractl + " --port " + Link().string() + " " + command +
                                     " >>" + (folder_ / "ctl.log").string() + " 2>&1";
            if (std::system(line.c_str()) != 0) failed.push_back(command);
            std::this_thread::sleep_for(5s);
        }
    });
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        listener.Publish("mivra/B" + std::to_string(1 + (i / 2) % 3) + "/set",
                         i % 2 == 0 ? "ON" : "OFF");
        std::this_thread::sleep_for(2s);
    }
    commands.join();
    // The last commands' answers come, then whatever was sent until now is owed.
    std::this_thread::sleep_for(4s);
    const std::size_t to = sim_->logText().size();
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(first.Stop(SIGINT), 0);
    EXPECT_EQ(second.Stop(SIGINT), 0);
    EXPECT_EQ(failed, std::vector<std::string>{}) << ReadWhole(folder_ / "ctl.log");

    const std::string log = sim_->logText();
    const std::vector<std::string> sent = ReportsSent(log, from, to);
    ASSERT_FALSE(sent.empty()) << log;
    for (const char* monitor : {"first.txt", "second.txt"})
        EXPECT_EQ(Missing(sent, ReportsIn(ReadWhole(folder_ / monitor), "House code")),
                  std::vector<std::string>{})
            << monitor << ":\n"
            << ReadWhole(folder_ / monitor);
    // The bridge knows its own commands' answers from their replies; the rest
    // it hears.
    std::vector<std::string> notItsOwn;
    for (const std::string& report : sent)
        if (report.rfind("House code B", 0) != 0) notItsOwn.push_back(report);
    EXPECT_EQ(Missing(notItsOwn, ReportsIn(BridgeLog(), "the controller reports")),
              std::vector<std::string>{})
        << BridgeLog();

    // The bridge's states are the controller's, unit by unit.
    const cp290sim::SimState state = sim_->state();
    for (const std::string& unit : units) {
        const char house = unit[0];
        const int number = std::stoi(unit.substr(1, unit.find(':') - 1));
        const auto module = state.modules.find({house, number});
        const std::optional<std::string> shown =
            listener.Last("mivra/" + unit.substr(0, unit.find(':')) + "/state");
        if (module == state.modules.end())
            EXPECT_FALSE(shown) << unit;
        else
            EXPECT_EQ(shown.value_or("none"), module->second.on ? "ON" : "OFF") << unit;
    }
}

}  // namespace
