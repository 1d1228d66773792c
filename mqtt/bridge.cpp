#include "mqtt/bridge.h"

#include <array>
#include <nlohmann/json.hpp>

#include "link/link_wait.h"
#include "link/serial_port.h"
#include "mqtt/command_message.h"
#include "mqtt/controller_actions.h"
#include "mqtt/daemon_log.h"
#include "mqtt/daily_time.h"
#include "mqtt/ha_discovery.h"
#include "settings/settings.h"

namespace {

using std::chrono::milliseconds;

// Commands waiting for the controller, at most: about half a minute of line time.
constexpr std::size_t QueueRoom = 32;
// How long the bridge waits for an MQTT event before it looks at the line.
constexpr milliseconds IdleSlice{10};
// A report's bytes follow each other every 17 ms on the line; one whose next
// byte takes longer than this has stopped.
constexpr milliseconds ReportGap{100};
// A direct command's unit report that takes longer than this after the
// acknowledgement (a whole house, a dim step) is announced by "acknowledged".
constexpr std::chrono::seconds AcknowledgedNotice{1};
// While the controller does not answer, it is asked again at least this often.
constexpr std::chrono::seconds OfflineCheck{5};

Bridge* serving = nullptr;

void WhileExchanging(const LinkProgress& progress) {
    if (serving == nullptr) return;
    serving->ServeEventsOnly();
    if (progress.acknowledged) serving->SayAcknowledged();
}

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

std::string ResultPayload(const std::string& command, const std::string& outcome) {
    return nlohmann::json{{"command", command}, {"outcome", outcome}}.dump();
}

}  // namespace

Bridge::Bridge(BridgeConfig config, MqttClient& client)
    : config_(std::move(config)),
      portName_(config_.port.value_or(std::string(DefaultBaseComm))),
      client_(client),
      topics_(config_),
      queue_(QueueRoom) {
    for (const DiscoveryMessage& m : DiscoveryMessages(config_, topics_))
        wantedConfigs_.insert(m.component + "/" + m.object);
    serving = this;
    SetLinkWaitHook(WhileExchanging);
}

Bridge::~Bridge() {
    SetLinkWaitHook(nullptr);
    serving = nullptr;
}

void Bridge::Run(const volatile std::sig_atomic_t& stop) {
    CheckController();
    while (stop == 0) {
        if (std::optional<MqttEvent> event =
                client_.Next(queue_.Size() > 0 ? milliseconds{0} : IdleSlice))
            Handle(*event);
        ServeEventsOnly();
        // Reports that came while nothing ran are read before the next frame
        // goes out, so they are not taken for its reply.
        ListenForReports();
        if (stop != 0) break;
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
}

void Bridge::Handle(const MqttEvent& event) {
    switch (event.kind) {
        case MqttEvent::Kind::Connected:
            OnConnected();
            break;
        case MqttEvent::Kind::Disconnected:
            brokerTakenUp_ = false;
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
    client_.Subscribe(topics_.prefix + "/+/set");
    client_.Subscribe(topics_.prefix + "/+/brightness/set");
    client_.Subscribe(topics_.prefix + "/house/+/set");
    client_.Subscribe(topics_.prefix + "/schedule/+/set");
    client_.Subscribe(topics_.prefix + "/sun/update");
    client_.Subscribe(topics_.DiscoveryStatus());
    client_.Subscribe(topics_.AllDiscoveryConfigs());
    brokerTakenUp_ = true;
    PublishAll();
}

void Bridge::PublishAll() {
    PublishDiscovery();
    for (const UnitConfig& unit : config_.units) PublishState(unit);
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
    if (unit.kind != UnitKind::Light) return;
    if (state.position) {
        client_.Publish(
            topics_.Unit(unit.address, "brightness"),
            std::to_string(BrightnessFromPosition(*state.position, config_.brightnessScale)), true);
        state.brightnessShown = true;
    } else if (state.brightnessShown) {
        // A brightness that is no longer known is taken away, not left standing.
        client_.Publish(topics_.Unit(unit.address, "brightness"), "", true);
        state.brightnessShown = false;
    }
}

void Bridge::PublishStatus() {
    // Until the controller was first asked, the last will's "offline" stands.
    // A controller that answers before the connection is taken up waits for
    // it, so that "online" never comes before the configs and states it
    // speaks for.
    if (!answers_ || !brokerTakenUp_) return;
    client_.Publish(topics_.Status(), *answers_ ? "online" : "offline", true);
}

void Bridge::OnMessage(const MqttEvent& event) {
    if (LogVerbose()) {
        std::string shown = event.payload.substr(0, 200);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '.';
        LogLine(LogLevel::Debug,
                "received " + event.topic + (event.retained ? " (retained)" : "") + ": " + shown);
    }
    if (event.topic == topics_.DiscoveryStatus()) {
        // Home Assistant started again: it wants every config and state anew.
        if (event.payload == "online") {
            LogLine(LogLevel::Info, "Home Assistant is online; discovery sent again");
            PublishAll();
        }
        return;
    }
    if (const auto name = ParseDiscoveryTopic(topics_, event.topic)) {
        if (event.payload.empty() || wantedConfigs_.count(name->component + "/" + name->object) > 0)
            return;
        LogLine(LogLevel::Info, "removing " + name->component + " " + name->object +
                                    " from Home Assistant: it is no longer configured");
        client_.Publish(event.topic, "", true);
        return;
    }
    if (event.retained) {
        // A command left retained would be run again at every connection.
        LogLine(LogLevel::Warning, "ignored the retained command on " + event.topic);
        return;
    }
    const CommandMessage message = ReadCommandMessage(config_, topics_, event.topic, event.payload);
    if (!message.command) {
        LogLine(LogLevel::Warning, "ignored " + event.topic + ": " + message.refusal);
        if (!message.target.empty())
            client_.Publish(topics_.Result(message.target),
                            ResultPayload("", "refused: " + message.refusal), false);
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
            client_.Publish(
                topics_.Result(message.target),
                ResultPayload(ActionWord(message.command->action), "dropped: queue full"), false);
            break;
    }
}

// The sun update runs at start, since the controller may have missed days
// while the bridge was away, and then once a day at the configured time.
void Bridge::QueueDailySunUpdate() {
    if (config_.sunSchedule.empty()) return;
    const LocalMoment now = LocalMomentNow();
    if (!DailyRunDue(sunUpdated_, now, config_.sunMinute)) return;
    sunUpdated_ = now.date;
    const LocalDate& today = now.date;
    LogLine(LogLevel::Info,
            "sun update of " + config_.sunSchedule + " queued for " + LocalDateText(today));
    if (queue_.Add({"sun", CommandAction::SunUpdate, {}, 10, ""}) == CommandQueue::Added::Full) {
        LogLine(LogLevel::Warning,
                "sun update dropped: " + std::to_string(QueueRoom) + " commands already wait");
        client_.Publish(topics_.Result("sun"),
                        ResultPayload(ActionWord(CommandAction::SunUpdate), "dropped: queue full"),
                        false);
    }
}

void Bridge::Execute(const BridgeCommand& command) {
    std::string what = ActionWord(command.action);
    if (command.action == CommandAction::Dim) what += " " + std::to_string(command.position);
    running_ = Running{command.target, what, std::nullopt, false};
    const ActionOutcome outcome =
        command.action == CommandAction::SunUpdate
            ? RunSunUpdate({config_.sunSchedule, LocalToday(), config_.location}, portName_)
            : RunAction(command, portName_);
    running_.reset();
    // The state goes out before the result, so that whoever waits for the
    // result finds the state it brought already there.
    if (outcome.answered) RecordAnswered(command);
    client_.Publish(topics_.Result(command.target), ResultPayload(what, outcome.how), false);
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
            // Dimmed, so on; the report names no level.
            state.on = true;
            state.position.reset();
        } else {
            continue;
        }
        PublishState(*unit);
    }
}

void Bridge::ListenForReports() {
    if (!PortHandle.IsOpen()) return;
    const LineEnd waited = PortHandle.WaitForInput(milliseconds{0});
    if (waited == LineEnd::Quiet) return;
    if (waited == LineEnd::HangUp || waited == LineEnd::Error) {
        LogLine(LogLevel::Warning, "the port " + PortHandle.Device() + " went away");
        ClosePort();
        nextCheck_ = Clock::now();
        return;
    }
    // Bytes are ours only while no other program exchanges: with the lock,
    // they are what the controller sent of its own. Without it they are
    // another program's reply, and left to it.
    if (!PortHandle.TryLock()) return;
    std::array<Byte, 64> buffer;
    Clock::time_point lastByte = Clock::now();
    LineEnd end = waited;
    // The lock is kept while a report comes in, so no exchange of another
    // program starts in its middle and takes its rest.
    while (end != LineEnd::HangUp && end != LineEnd::Error) {
        const LineResult read =
            PortHandle.ReadSome(buffer, reader_.MidReport() ? milliseconds{20} : milliseconds{0});
        end = read.end;
        for (const UnitReport& report :
             reader_.Feed(std::span(buffer.data(), read.count), std::chrono::system_clock::now()))
            ApplyReport(report);
        if (read.count > 0) lastByte = Clock::now();
        if (!reader_.MidReport() || Clock::now() - lastByte >= ReportGap) break;
    }
    PortHandle.Unlock();
}

void Bridge::CheckController() {
    const ActionOutcome outcome = AskController(portName_);
    // Another program's long exchange says nothing about the controller.
    if (!outcome.busy) SetAvailable(outcome.answered, outcome.how);
    const auto poll = std::chrono::seconds(config_.pollSeconds);
    nextCheck_ = Clock::now() + (answers_.value_or(false) ? poll : std::min(poll, OfflineCheck));
}

void Bridge::SetAvailable(bool answers, const std::string& how) {
    if (answers_ == answers) return;
    answers_ = answers;
    if (answers)
        LogLine(LogLevel::Info, "the controller answers on " + PortHandle.Device());
    else
        LogLine(LogLevel::Warning, "the controller does not answer: " + how);
    PublishStatus();
}
