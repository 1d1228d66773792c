// MqttClient and the probe of the broker's host it makes before each
// connection, on loopback: a listener that answers, a port nobody listens on,
// a host that does not answer at all (mqtt/silent_host_fixture.h), and a real
// mosquitto broker.
#include "mqtt/mqtt_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "mqtt/host_probe.h"
#include "mqtt/loopback_listener_fixture.h"
#include "mqtt/mqtt_test_fixture.h"
#include "mqtt/silent_host_fixture.h"
#include "mqtt/stop_signal.h"

namespace {

using namespace mqtttest;
using Clock = std::chrono::steady_clock;

// The stop signal is opened but never raised here, so a probe can only end as Reached or Failed.
// The one second given to ProbeHost is the wait the silent host uses up, and its expected text
// quotes that number.
TEST(HostProbe, SaysWhetherTheHostTakesAConnection) {
    // Room in its queue: a connect to it completes at once.
    LoopbackListener open(16);
    SilentHost silent;
    ASSERT_GT(open.Port(), 0);
    ASSERT_GT(silent.Port(), 0);
    StopSignal stop;
    std::string error;
    ASSERT_TRUE(stop.Open(error)) << error;
    struct Case {
        std::string name;
        std::string host;
        int port;
        HostProbe::End end;
        std::string error;  // a part of it
    };
    const std::vector<Case> cases = {
        {"by number", "127.0.0.1", open.Port(), HostProbe::End::Reached, ""},
        // Looked up by the helper thread, from /etc/hosts.
        {"by name", "localhost", open.Port(), HostProbe::End::Reached, ""},
        {"nobody listens", "127.0.0.1", FreeLoopbackPort(), HostProbe::End::Failed,
         "Connection refused"},
        {"no answer", "127.0.0.1", silent.Port(), HostProbe::End::Failed, "no answer in 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostProbe probe = ProbeHost(c.host, c.port, stop.Fd(), std::chrono::seconds(1));
        EXPECT_EQ(probe.end, c.end) << probe.error;
        EXPECT_NE(probe.error.find(c.error), std::string::npos) << probe.error;
        if (c.end == HostProbe::End::Reached) {
            // For the row by name this shows that the looked-up address comes back, not the name.
            EXPECT_EQ(NumericHost(probe.address), "127.0.0.1");
        }
    }
}

// The probe may wait 60 s and must be back in 5, so an end in time comes from the stop and not
// from the timeout. It is raised once before the probe begins and once 300 ms into its wait.
TEST(HostProbe, AStopEndsTheWaitForAHostThatDoesNotAnswer) {
    SilentHost silent;
    ASSERT_GT(silent.Port(), 0);
    for (const auto raiseAfter : {std::chrono::milliseconds(0), std::chrono::milliseconds(300)}) {
        SCOPED_TRACE(raiseAfter.count());
        StopSignal stop;
        std::string error;
        ASSERT_TRUE(stop.Open(error)) << error;
        // Raised on this thread so that it surely comes before ProbeHost is called; the thread
        // below might only run later. In this round the signal is therefore raised twice.
        if (raiseAfter.count() == 0) stop.Raise();
        std::thread raiser([&] {
            std::this_thread::sleep_for(raiseAfter);
            stop.Raise();
        });
        const auto start = Clock::now();
        const HostProbe probe =
            ProbeHost("127.0.0.1", silent.Port(), stop.Fd(), std::chrono::seconds(60));
        const auto took = Clock::now() - start;
        // Joined before stop goes out of scope, as the thread holds a reference to it.
        raiser.join();
        EXPECT_EQ(probe.end, HostProbe::End::Stopped) << probe.error;
        EXPECT_LT(took, std::chrono::seconds(5));
    }
}

MqttSettings SettingsFor(const std::string& host, int port) {
    MqttSettings settings;
    settings.host = host;
    settings.port = port;
    // The process id keeps test runs apart: a broker drops a client when another connects under
    // the same id.
    settings.clientId = "mivra-client-test-" + std::to_string(::getpid());
    settings.willTopic = "mivra-client-test/status";
    return settings;
}

// Whichever way the client ends while it waits for a host that does not
// answer, it ends at once rather than after the system's TCP connect timeout.
TEST(MqttClientEnd, NeverWaitsForAHostThatDoesNotAnswer) {
    SilentHost silent;
    ASSERT_GT(silent.Port(), 0);
    struct Case {
        std::string name;
        std::function<void(MqttClient&)> end;
    };
    // The last row does nothing itself, so the reset below is what ends that client.
    const std::vector<Case> cases = {
        {"Stop", [](MqttClient& c) { c.Stop("mivra-client-test/status", "offline"); }},
        {"Leave", [](MqttClient& c) { c.Leave(); }},
        {"destructor", [](MqttClient&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = std::make_unique<MqttClient>();
        std::string error;
        ASSERT_TRUE(client->Start(SettingsFor("127.0.0.1", silent.Port()), error)) << error;
        // Gives the client's thread time to be waiting for the host; ended sooner, the test could
        // miss that wait.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_FALSE(client->Connected());
        // The time covers the destructor too, so a wait left over after Stop or Leave also counts.
        const auto start = Clock::now();
        c.end(*client);
        client.reset();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(MqttClientEnd, ABrokerNamedByNameIsConnected) {
    if (!HaveMosquitto()) GTEST_SKIP() << "mosquitto is not installed (scripts/install-deps.sh)";
    // An array and not a pointer to a literal: mkdtemp writes the chosen name over the X's.
    char name[] = "/tmp/mivra-client-test-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const fs::path folder = name;
    {
        // The inner block ends the client, the listener and then the broker before their folder,
        // which holds the broker's configuration and log, is removed.
        Broker broker(folder);
        ASSERT_TRUE(CanConnect(broker.Port())) << ReadWhole(folder / "mosquitto.log");
        Listener listener(broker.Port());
        MqttClient client;
        std::string error;
        ASSERT_TRUE(client.Start(SettingsFor("localhost", broker.Port()), error)) << error;
        const auto event = client.Next(std::chrono::seconds(10));
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(event->kind, MqttEvent::Kind::Connected);
        client.Stop("mivra-client-test/status", "offline");
        EXPECT_TRUE(listener.WaitFor("mivra-client-test/status", "offline"));
    }
    fs::remove_all(folder);
}

}  // namespace
