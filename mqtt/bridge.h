// The bridge itself: one thread that serves the MQTT events, runs the queued
// commands on the controller, listens for the controller's own reports while
// idle, asks now and then whether the controller answers, and publishes the
// units' state, the availability and Home Assistant's discovery configs.
#pragma once

#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "ctl/unit_reports.h"
#include "mqtt/bridge_config.h"
#include "mqtt/command_queue.h"
#include "mqtt/mqtt_client.h"
#include "mqtt/topics.h"

class Bridge {
  public:
    Bridge(BridgeConfig config, MqttClient& client);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Until `stop` is set (SIGTERM, SIGINT); the command being run is ended first.
    void Run(const volatile std::sig_atomic_t& stop);

    // While an exchange runs: takes the MQTT events in, so commands queue (and
    // a flood is bounded) even during a download of many seconds.
    void ServeEventsOnly();
    // While a direct command waits for its unit's report after the controller
    // acknowledged it: says so on the command's result topic once the wait
    // passes a second, before the report confirms the state.
    void SayAcknowledged();

  private:
    using Clock = std::chrono::steady_clock;

    // What the bridge knows of one unit; nothing where it cannot know.
    struct UnitState {
        std::optional<bool> on;
        std::optional<int> position;   // the dim slider's 0..10, lights only
        bool brightnessShown = false;  // a brightness stands retained on the broker
    };

    void Handle(const MqttEvent& event);
    void OnConnected();
    void OnMessage(const MqttEvent& event);
    void PublishAll();
    void PublishDiscovery();
    void PublishState(const UnitConfig& unit);
    void PublishStatus();
    void Execute(const BridgeCommand& command);
    void RecordAnswered(const BridgeCommand& command);
    void ApplyReport(const UnitReport& report);
    void ListenForReports();
    void CheckController();
    void QueueDailySunUpdate();
    void SetAvailable(bool answers, const std::string& how);
    const UnitConfig* FindUnit(char house, int unit) const;

    BridgeConfig config_;
    // The controller's port: the one the configuration names (mivra-mqtt's start
    // fills in the profile's or the default), else COM1.
    std::string portName_;
    MqttClient& client_;
    BridgeTopics topics_;
    CommandQueue queue_;
    std::map<std::string, UnitState> states_;  // by address, "A1"
    std::set<std::string> wantedConfigs_;      // "light/A1", "button/clock"
    std::optional<bool> answers_;              // whether the controller answers
    // The command on the line, its result topic's target and words, and since
    // when its acknowledgement is in (for SayAcknowledged).
    struct Running {
        std::string target;
        std::string what;
        std::optional<Clock::time_point> acknowledgedAt;
        bool said = false;
    };
    std::optional<Running> running_;
    bool brokerTakenUp_ = false;  // the broker has had this connection's configs and states
    Clock::time_point nextCheck_{};
    UnitReportReader reader_;
    // The local day whose sun update was last queued: one a day, whatever the
    // clock does within it.
    std::optional<LocalDate> sunUpdated_;
};
