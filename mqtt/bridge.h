// The bridge itself: one thread that serves the MQTT events, runs the queued
// commands on the controller, listens for the controller's own reports while
// idle, asks now and then whether the controller answers, keeps the
// controller's clock and daily schedule, and publishes the units' state, the
// bridge's and the controller's availability, the results and Home
// Assistant's discovery configs.
#pragma once

#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "link/controller_link.h"
#include "link/link_wait.h"
#include "link/report_listening.h"
#include "link/serial_port.h"
#include "link/unit_reports.h"
#include "mqtt/bridge_claim.h"
#include "mqtt/bridge_config.h"
#include "mqtt/clock_keeper.h"
#include "mqtt/command_queue.h"
#include "mqtt/controller_actions.h"
#include "mqtt/daily_run.h"
#include "mqtt/mqtt_client.h"
#include "mqtt/topics.h"

enum class BridgeEnd {
    Stopped,        // by a signal
    AnotherBridge,  // another bridge serves the prefix on the broker: GivenWayTo()
};

class Bridge {
  public:
    // Talks to the controller through `link`, which it uses alone while it lives.
    Bridge(BridgeConfig config, MqttClient& client, ControllerLink& link);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Until `stop` is set (SIGTERM, SIGINT), or until it finds another bridge
    // serving its prefix; the command being run is ended first.
    BridgeEnd Run(const volatile std::sig_atomic_t& stop);
    const std::optional<std::string>& GivenWayTo() const { return claim_.GivenWayTo(); }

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
        std::optional<int> position;  // the dim slider's 0..10, lights only
        int asked = 0;                // the brightness the last Dim asked for, 0 when none
    };

    void Handle(const MqttEvent& event);
    void OnConnected();
    void ServePrefix();
    bool OnClaimMessage(const MqttEvent& event);
    void OnMessage(const MqttEvent& event);
    void PublishAll();
    void PublishDiscovery();
    void PublishState(const UnitConfig& unit);
    void PublishStatus();
    void PublishClockState();
    void PublishResult(const std::string& target, const std::string& command,
                       const std::string& outcome);
    bool OnStateMessage(const MqttEvent& event);
    void Execute(const BridgeCommand& command);
    void SunUpdateEnded(const ActionOutcome& outcome);
    void NoteStatusByte();
    void KeepClock();
    void RecordAnswered(const BridgeCommand& command);
    void ApplyReport(const UnitReport& report);
    void ListenForReports();
    void ReopenPort();
    void WatchClearToSend();
    void CheckController();
    void QueueDailySunUpdate();
    void SetAvailable(bool answers, const std::string& how);
    const UnitConfig* FindUnit(char house, int unit) const;

    BridgeConfig config_;
    // The controller's port: the one the configuration names (mivra-mqtt's start
    // fills in the profile's or the default), else COM1.
    std::string portName_;
    MqttClient& client_;
    ControllerLink& link_;
    ControllerActions actions_{link_};
    BridgeTopics topics_;
    PrefixClaim claim_;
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
    // The controller's own reports, read from the line between commands, and
    // those every other program read, handed on to us.
    ReportListening listening_{link_};
    // The sun update: one a day, whatever the clock does within it, and
    // again that day while it fails.
    DailyRun sunRun_;
    LocalDate sunRunDate_{};  // the day of the run queued last
    ClockKeeper clockKeeper_;
    std::optional<bool> clockShown_;  // what the clock state topic says
    Clock::time_point nextOffsetLook_{};
    // Retained commands this bridge cleared: their clearing comes back as an
    // empty message, which is no command.
    std::set<std::string> clearing_;
    std::string relayErrorSaid_;
    Clock::time_point nextReopen_{};
    // The last CTS seen; nothing where the port has no modem lines.
    std::optional<bool> clearToSend_;
    // While the bridge lives, an exchange's waits serve the MQTT events
    // (ServeEventsOnly) and say when a direct command was acknowledged.
    SwappedLinkWaitHook whileExchanging_;
};
