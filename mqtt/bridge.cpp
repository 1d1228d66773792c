#include "mqtt/bridge.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "link/exchange.h"
#include "link/link_wait.h"
#include "link/reply_decoding.h"
#include "link/report_listening.h"
#include "link/serial_port.h"
#include "log/printable_text.h"
#include "mqtt/command_message.h"
#include "mqtt/controller_actions.h"
#include "mqtt/daemon_log.h"
#include "mqtt/daily_time.h"
#include "mqtt/ha_discovery.h"
#include "mqtt/json_text.h"
#include "settings/settings.h"

namespace {

using std::chrono::milliseconds;

// Commands waiting for the controller, at most: about half a minute of line time.
constexpr std::size_t QueueRoom = 32;
// How long the bridge waits for an MQTT event before it looks at the line.
constexpr milliseconds IdleSlice{10};
// A direct command's unit report that takes longer than this after the
// acknowledgement (a whole house, a dim step) is announced by "acknowledged".
constexpr std::chrono::seconds AcknowledgedNotice{1};
// While the controller does not answer, it is asked again at least this often.
constexpr std::chrono::seconds OfflineCheck{5};
// While the port is gone, it is looked for again this often.
constexpr milliseconds ReopenEvery{1000};

const char* ActionWord(CommandAction action) {
    switch (action) {
        case CommandAction::On:
        case CommandAction::HouseOn:
            return "ON";
        case CommandAction::Off:
        case CommandAction::HouseOff:
            return "OFF";
        case CommandAction::Dim:
            return "DIM";
        case CommandAction::SetClock:
            return "SET CLOCK";
        case CommandAction::ScheduleText:
        case CommandAction::ScheduleFile:
            return "DOWNLOAD";
        case CommandAction::SunUpdate:
            return "SUN UPDATE";
    }
    return "?";
}

// The outcome may quote what a message held: shown printable, so that any
// bytes at all make valid JSON.
std::string ResultPayload(const std::string& command, const std::string& outcome) {
    return JsonText(nlohmann::json{{"command", command}, {"outcome", PrintableText(outcome)}});
}

// Another bridge's name, as it may be shown.
std::string ShownName(std::string_view name) {
    return PrintableText(name.substr(0, 160));
}

}  // namespace

Bridge::Bridge(BridgeConfig config, MqttClient& client, ControllerLink& link)
    : config_(std::move(config)),
      portName_(config_.port.value_or(std::string(DefaultBaseComm))),
      client_(client),
      link_(link),
      topics_(config_),
      claim_(NewBridgeName()),
      queue_(QueueRoom),
      sunRun_(config_.sunMinute, std::chrono::seconds(config_.sunRetrySeconds)),
      clockKeeper_(config_.setClock),
      whileExchanging_(link, [this](const LinkProgress& progress) {
          ServeEventsOnly();
          if (progress.acknowledged) SayAcknowledged();
      }) {
    for (const DiscoveryMessage& m : DiscoveryMessages(config_, topics_))
        wantedConfigs_.insert(m.component + "/" + m.object);
}

Bridge::~Bridge() = default;

BridgeEnd Bridge::Run(const volatile std::sig_atomic_t& stop) {
    CheckController();
    while (stop == 0) {
        if (claim_.GivenWayTo()) {
            LogLine(LogLevel::Error, "another bridge serves the topics under " + topics_.prefix +
                                         "/ on this broker (" + ShownName(*claim_.GivenWayTo()) +
                                         "); stop it, or give this one another --prefix");
            return BridgeEnd::AnotherBridge;
        }
        if (std::optional<MqttEvent> event =
                client_.Next(queue_.Size() > 0 ? milliseconds{0} : IdleSlice))
            Handle(*event);
        ServeEventsOnly();
        // Reports that came while nothing ran are read before the next frame
        // goes out, so they are not taken for its reply.
        ListenForReports();
        if (stop != 0) break;
        KeepClock();
        QueueDailySunUpdate();
        if (std::optional<BridgeCommand> command = queue_.Take()) {
            Execute(*command);
            continue;
        }
        if (Clock::now() >= nextCheck_) {
            ListenForReports();
            CheckController();
        }
    }
    LogLine(LogLevel::Info, "stopping");
    return BridgeEnd::Stopped;
}

void Bridge::SayAcknowledged() {
    if (!running_ || running_->said) return;
    if (!running_->acknowledgedAt) running_->acknowledgedAt = Clock::now();
    if (Clock::now() - *running_->acknowledgedAt < AcknowledgedNotice) return;
    client_.Publish(topics_.Result(running_->target), ResultPayload(running_->what, "acknowledged"),
                    false);
    running_->said = true;
}

void Bridge::ServeEventsOnly() {
    while (std::optional<MqttEvent> event = client_.Next(milliseconds{0})) Handle(*event);
    // Also while a long exchange runs (a download, the sun update at start):
    // the prefix is served as soon as no other bridge answered.
    if (claim_.TakeUp(Clock::now())) {
        LogLine(LogLevel::Info,
                "no other bridge serves the topics under " + topics_.prefix + "/: serving them");
        ServePrefix();
    }
}

void Bridge::Handle(const MqttEvent& event) {
    switch (event.kind) {
        case MqttEvent::Kind::Connected:
            OnConnected();
            break;
        case MqttEvent::Kind::Disconnected:
            brokerTakenUp_ = false;
            claim_.Disconnected();
            LogLine(LogLevel::Warning, "no connection to the broker " + config_.brokerHost + ":" +
                                           std::to_string(config_.BrokerPort()) + "; trying again");
            break;
        case MqttEvent::Kind::Message:
            OnMessage(event);
            break;
    }
}

void Bridge::OnConnected() {
    LogLine(LogLevel::Info, "connected to the broker " + config_.brokerHost + ":" +
                                std::to_string(config_.BrokerPort()));
    // A clean session each time: the subscriptions are made again.
    client_.Subscribe(topics_.Ping());
    client_.Subscribe(topics_.Here());
    client_.Subscribe(topics_.Status());
    // The broker handles a client's packets in order: the question goes out
    // after the subscription to its answer is in place.
    if (claim_.Connected(Clock::now())) {
        client_.Publish(topics_.Ping(), claim_.Name(), false);
        return;
    }
    ServePrefix();
}

void Bridge::ServePrefix() {
    client_.Subscribe(topics_.prefix + "/+/set");
    client_.Subscribe(topics_.prefix + "/+/brightness/set");
    client_.Subscribe(topics_.prefix + "/house/+/set");
    client_.Subscribe(topics_.prefix + "/schedule/+/set");
    client_.Subscribe(topics_.prefix + "/sun/update");
    // Retained states, to clear those of units no longer configured.
    client_.Subscribe(topics_.prefix + "/+/state");
    client_.Subscribe(topics_.prefix + "/+/brightness");
    client_.Subscribe(topics_.DiscoveryStatus());
    client_.Subscribe(topics_.AllDiscoveryConfigs());
    brokerTakenUp_ = true;
    PublishAll();
}

void Bridge::PublishAll() {
    PublishDiscovery();
    for (const UnitConfig& unit : config_.units) PublishState(unit);
    clockShown_.reset();
    PublishClockState();
    PublishStatus();
}

void Bridge::PublishDiscovery() {
    for (const DiscoveryMessage& m : DiscoveryMessages(config_, topics_))
        client_.Publish(m.topic, m.payload, true);
}

void Bridge::PublishState(const UnitConfig& unit) {
    UnitState& state = states_[AddressText(unit.address)];
    if (state.on)
        client_.Publish(topics_.Unit(unit.address, "state"), *state.on ? "ON" : "OFF", true);
    if (unit.kind != UnitKind::Light || !state.position) return;
    // The brightness asked for while it is the position's, so that Home
    // Assistant's slider stays where it was put.
    const int scale = config_.brightnessScale;
    const int shown =
        state.asked > 0 && PositionFromBrightness(state.asked, scale) == *state.position
            ? state.asked
            : BrightnessFromPosition(*state.position, scale);
    client_.Publish(topics_.Unit(unit.address, "brightness"), std::to_string(shown), true);
}

void Bridge::PublishStatus() {
    // Only once the connection is taken up, so that "online" never comes
    // before the configs and states it speaks for; the last will says
    // "offline" when the bridge is gone.
    if (!brokerTakenUp_) return;
    client_.Publish(topics_.Status(), "online", true);
    // Until the controller was first asked, nothing is said of it.
    if (answers_)
        client_.Publish(topics_.ControllerStatus(), *answers_ ? "online" : "offline", true);
}

void Bridge::PublishClockState() {
    const std::optional<bool> set = clockKeeper_.ClockSet();
    if (!brokerTakenUp_ || !set || clockShown_ == set) return;
    client_.Publish(topics_.ClockState(), *set ? "ON" : "OFF", true);
    clockShown_ = set;
}

// On the target's result topic, and retained with the target as the last
// command's result.
void Bridge::PublishResult(const std::string& target, const std::string& command,
                           const std::string& outcome) {
    client_.Publish(topics_.Result(target), ResultPayload(command, outcome), false);
    client_.Publish(topics_.LastResult(),
                    JsonText(nlohmann::json{{"target", PrintableText(target)},
                                            {"command", command},
                                            {"outcome", PrintableText(outcome)}}),
                    true);
}

// A retained state of a unit no longer configured (or a brightness of a unit
// that is now a switch) is cleared, so Home Assistant and other clients do not
// go on seeing it; true when `event` was a state topic's.
bool Bridge::OnStateMessage(const MqttEvent& event) {
    const std::string head = topics_.prefix + "/";
    if (event.topic.compare(0, head.size(), head) != 0) return false;
    const std::string rest = event.topic.substr(head.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos) return false;
    const std::string leaf = rest.substr(slash + 1);
    if (leaf != "state" && leaf != "brightness") return false;
    const auto address = ParseUnit(rest.substr(0, slash));
    // Not a unit's: the clock's state, the controller's; nothing to do.
    if (!address) return true;
    if (!event.retained || event.payload.empty()) return true;
    const UnitConfig* unit = FindUnit(address->house, address->unit);
    if (unit != nullptr && (leaf == "state" || unit->kind == UnitKind::Light)) return true;
    LogLine(LogLevel::Info, "clearing the retained " + event.topic + ": " + AddressText(*address) +
                                (unit ? " is a switch now" : " is no longer configured"));
    client_.Publish(event.topic, "", true);
    return true;
}

// The messages that keep a second bridge off the prefix; true when `event`
// was one of them.
bool Bridge::OnClaimMessage(const MqttEvent& event) {
    if (event.topic == topics_.Ping()) {
        if (!event.retained && claim_.Asked(event.payload)) {
            LogLine(LogLevel::Warning, "another bridge (" + ShownName(event.payload) +
                                           ") asked whether the topics under " + topics_.prefix +
                                           "/ are served: told it they are");
            client_.Publish(topics_.Here(), claim_.Name(), false);
        }
        return true;
    }
    if (event.topic == topics_.Here()) {
        if (!event.retained) claim_.Answered(event.payload);
        return true;
    }
    return false;
}

void Bridge::OnMessage(const MqttEvent& event) {
    if (LogVerbose()) {
        std::string shown = event.payload.substr(0, 200);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '.';
        LogLine(LogLevel::Debug,
                "received " + event.topic + (event.retained ? " (retained)" : "") + ": " + shown +
                    (event.length > shown.size() ? " (" + std::to_string(event.length) + " bytes)"
                                                 : ""));
    }
    if (OnClaimMessage(event)) return;
    if (event.topic == topics_.DiscoveryStatus()) {
        // Home Assistant started again: it wants every config and state anew.
        if (event.payload == "online") {
            LogLine(LogLevel::Info, "Home Assistant is online; discovery sent again");
            PublishAll();
        }
        return;
    }
    if (event.topic == topics_.Status()) {
        // A last will of a bridge that gave way, or one left from an earlier
        // run, would otherwise stand while this one serves.
        if (claim_.Serving() && brokerTakenUp_ && event.payload != "online") PublishStatus();
        return;
    }
    if (OnStateMessage(event)) return;
    if (const auto name = ParseDiscoveryTopic(topics_, event.topic)) {
        if (event.payload.empty() || wantedConfigs_.count(name->component + "/" + name->object) > 0)
            return;
        LogLine(LogLevel::Info, "removing " + name->component + " " + name->object +
                                    " from Home Assistant: it is no longer configured");
        client_.Publish(event.topic, "", true);
        return;
    }
    if (event.retained) {
        // A command left retained would be run again at every connection:
        // it is said once, and taken off the broker.
        LogLine(LogLevel::Warning,
                "ignored the retained command on " + event.topic + "; cleared it on the broker");
        if (!event.payload.empty() && clearing_.insert(event.topic).second)
            client_.Publish(event.topic, "", true);
        return;
    }
    if (event.length == 0 && clearing_.erase(event.topic) > 0) return;
    const CommandMessage message =
        ReadCommandMessage(config_, topics_, event.topic, event.payload, event.length);
    if (!message.command) {
        LogLine(LogLevel::Warning, "ignored " + event.topic + ": " + message.refusal);
        if (!message.target.empty())
            PublishResult(message.target, "", "refused: " + message.refusal);
        return;
    }
    switch (queue_.Add(*message.command)) {
        case CommandQueue::Added::Queued:
            break;
        case CommandQueue::Added::Replaced:
            LogLine(LogLevel::Debug,
                    message.target + ": the waiting command replaced by the newer one");
            break;
        case CommandQueue::Added::Full:
            LogLine(LogLevel::Warning, "dropped " + event.topic + ": " + std::to_string(QueueRoom) +
                                           " commands already wait");
            PublishResult(message.target, ActionWord(message.command->action),
                          "dropped: queue full");
            break;
    }
}

// The sun update runs at start, since the controller may have missed days
// while the bridge was away, then once a day at the configured time, and again
// that day, waiting longer each time, while it fails on the controller's side.
void Bridge::QueueDailySunUpdate() {
    if (config_.sunSchedule.empty()) return;
    const LocalMoment now = LocalMomentNow();
    if (!sunRun_.Due(now, Clock::now())) return;
    if (queue_.Add({"sun", CommandAction::SunUpdate, {}, 10, ""}) == CommandQueue::Added::Full) {
        // Tried again at the next turn of the loop, once the queue has room.
        return;
    }
    sunRun_.Started(now.date);
    sunRunDate_ = now.date;
    LogLine(LogLevel::Info,
            "sun update of " + config_.sunSchedule + " queued for " + LocalDateText(now.date));
}

// The daily run's outcome, retained: what Home Assistant's sensor shows.
void Bridge::SunUpdateEnded(const ActionOutcome& outcome) {
    const bool failed = !outcome.answered && !outcome.refused;
    sunRun_.Finished(outcome.answered  ? DailyRun::Ended::Succeeded
                     : outcome.refused ? DailyRun::Ended::Refused
                                       : DailyRun::Ended::Failed,
                     Clock::now());
    nlohmann::json said = {{"command", ActionWord(CommandAction::SunUpdate)},
                           {"outcome", PrintableText(outcome.how)},
                           {"date", LocalDateText(sunRunDate_)}};
    if (failed && sunRun_.RetryAt()) {
        const auto wait =
            std::chrono::ceil<std::chrono::seconds>(*sunRun_.RetryAt() - Clock::now());
        const std::time_t at = std::time(nullptr) + wait.count();
        std::tm local{};
        localtime_r(&at, &local);
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
        said["retry"] = text;
        LogLine(LogLevel::Warning,
                "sun update failed (" + outcome.how + "): tried again at " + text + " today");
    }
    client_.Publish(topics_.SunResult(), JsonText(said), true);
}

// What the status byte of the last reply says of the controller's clock.
void Bridge::NoteStatusByte() {
    clockKeeper_.StatusSeen(ClockSetInReply(link_.Reply()), Clock::now());
    PublishClockState();
}

void Bridge::KeepClock() {
    const Clock::time_point now = Clock::now();
    if (now >= nextOffsetLook_) {
        clockKeeper_.OffsetSeen(LocalUtcOffset());
        nextOffsetLook_ = now + std::chrono::seconds(1);
    }
    if (!clockKeeper_.Due(answers_, now)) return;
    if (queue_.Add({"clock", CommandAction::SetClock, {}, 10, ""}) == CommandQueue::Added::Full)
        return;
    clockKeeper_.Queued();
    LogLine(LogLevel::Info, "setting the controller's clock: " + clockKeeper_.Why());
}

void Bridge::Execute(const BridgeCommand& command) {
    std::string what = ActionWord(command.action);
    if (command.action == CommandAction::Dim) what += " " + std::to_string(command.position);
    running_ = Running{command.target, what, std::nullopt, false};
    const ActionOutcome outcome =
        command.action == CommandAction::SunUpdate
            ? actions_.RunSunUpdate({config_.sunSchedule, LocalToday(), config_.location},
                                    portName_)
            : actions_.RunAction(command, portName_, config_.location);
    running_.reset();
    // The state goes out before the result, so that whoever waits for the
    // result finds the state it brought already there.
    if (outcome.answered) {
        RecordAnswered(command);
        NoteStatusByte();
    }
    if (command.action == CommandAction::SetClock)
        clockKeeper_.Finished(outcome.answered, Clock::now());
    if (command.action == CommandAction::SunUpdate) SunUpdateEnded(outcome);
    PublishResult(command.target, what, outcome.how);
    if (outcome.answered) {
        LogLine(LogLevel::Info, command.target + " " + what + ": answered");
        SetAvailable(true, outcome.how);
        nextCheck_ = Clock::now() + std::chrono::seconds(config_.pollSeconds);
        return;
    }
    LogLine(LogLevel::Warning, command.target + " " + what + ": " + outcome.how);
    if (outcome.refused) return;
    // A command that failed: does the controller answer at all?
    CheckController();
}

void Bridge::RecordAnswered(const BridgeCommand& command) {
    for (const UnitConfig& unit : config_.units) {
        const bool named =
            command.action == CommandAction::HouseOn || command.action == CommandAction::HouseOff
                ? unit.address.house == command.address.house
                : unit.address == command.address;
        if (!named) continue;
        UnitState& state = states_[AddressText(unit.address)];
        switch (command.action) {
            case CommandAction::On:
            case CommandAction::HouseOn:
                state.on = true;
                break;
            case CommandAction::Off:
            case CommandAction::HouseOff:
                state.on = false;
                break;
            case CommandAction::Dim:
                state.on = true;
                state.position = command.position;
                state.asked = command.brightness;
                break;
            default:
                continue;
        }
        PublishState(unit);
    }
}

const UnitConfig* Bridge::FindUnit(char house, int unit) const {
    for (const UnitConfig& u : config_.units)
        if (u.address.house == house && u.address.unit == unit) return &u;
    return nullptr;
}

void Bridge::ApplyReport(const UnitReport& report) {
    LogLine(LogLevel::Info, "the controller reports " + ReportLine(report));
    // A controller that reports answers: no need to ask it soon, and each
    // question asked is a reply a report could land in.
    SetAvailable(true, "answered");
    nextCheck_ = Clock::now() + std::chrono::seconds(config_.pollSeconds);
    for (int number : report.units) {
        const UnitConfig* unit = FindUnit(report.house, number);
        if (unit == nullptr) continue;
        UnitState& state = states_[AddressText(unit->address)];
        if (report.function == FunctionOn) {
            state.on = true;
        } else if (report.function == FunctionOff) {
            state.on = false;
        } else if (report.function == FunctionDim) {
            // Dimmed, so on; the report names no level, so the last known
            // brightness stands.
            state.on = true;
        } else {
            continue;
        }
        PublishState(*unit);
    }
}

void Bridge::ListenForReports() {
    if (!link_.port.IsOpen()) {
        ReopenPort();
        return;
    }
    WatchClearToSend();
    // Never waits for the line: the MQTT events are served meanwhile, between
    // the calls; while a report comes in, it holds the port as the monitor does.
    const HeardReports heard = listening_.Listen(milliseconds{0}, [] { return true; });
    if (listening_.RelayError() != relayErrorSaid_) {
        relayErrorSaid_ = listening_.RelayError();
        if (!relayErrorSaid_.empty())
            LogLine(LogLevel::Warning,
                    "reports other programs read will be missed: " + relayErrorSaid_);
    }
    for (const HeardReport& bytes : heard.reports)
        if (const std::optional<UnitReport> report = DecodeUnitReport(bytes.bytes, bytes.when))
            ApplyReport(*report);
    if (heard.end == LineEnd::HangUp || heard.end == LineEnd::Error) {
        LogLine(LogLevel::Warning, "the port " + link_.port.Device() + " went away");
        ClosePort(link_);
        SetAvailable(false, "the port " + link_.port.Device() + " went away");
        nextReopen_ = Clock::now() + ReopenEvery;
    }
}

// A port that went away is looked for again every ReopenEvery, which costs no
// line time: once it opens, the controller is asked at once and its reports
// are read from then on, not only from the next command.
void Bridge::ReopenPort() {
    if (Clock::now() < nextReopen_) return;
    nextReopen_ = Clock::now() + ReopenEvery;
    OpenPort(link_, portName_);
    if (!link_.port.IsOpen()) return;
    LogLine(LogLevel::Info, "the port " + link_.port.Device() + " is back");
    nextCheck_ = Clock::now();
}

// A controller that lost its power or its cable drops CTS: seen at once,
// without a frame on the line; when CTS comes back it is asked at once.
void Bridge::WatchClearToSend() {
    const std::optional<bool> clear = link_.port.ClearToSend();
    if (clear == clearToSend_) return;
    const bool cameBack = clear == true && clearToSend_ == false;
    clearToSend_ = clear;
    if (clear == false)
        SetAvailable(false, "the controller holds no CTS on " + link_.port.Device());
    else if (cameBack)
        nextCheck_ = Clock::now();
}

void Bridge::CheckController() {
    const ActionOutcome outcome = actions_.AskController(portName_);
    if (outcome.answered) NoteStatusByte();
    // Another program's long exchange says nothing about the controller.
    if (!outcome.busy) SetAvailable(outcome.answered, outcome.how);
    const auto poll = std::chrono::seconds(config_.pollSeconds);
    nextCheck_ = Clock::now() + (answers_.value_or(false) ? poll : std::min(poll, OfflineCheck));
}

void Bridge::SetAvailable(bool answers, const std::string& how) {
    if (answers_ == answers) return;
    answers_ = answers;
    if (answers)
        LogLine(LogLevel::Info, "the controller answers on " + link_.port.Device());
    else
        LogLine(LogLevel::Warning, "the controller does not answer: " + how);
    PublishStatus();
}
