// mivra-mqtt: the CP290's units on an MQTT broker, with their state, the
// controller's availability and Home Assistant's discovery.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "files/text_lines.h"
#include "link/controller_link.h"
#include "link/port_choice.h"
#include "link/serial_port.h"
#include "log/printable_text.h"
#include "mqtt/bridge.h"
#include "mqtt/bridge_config.h"
#include "mqtt/controller_actions.h"
#include "mqtt/daemon_log.h"
#include "mqtt/host_lock.h"
#include "mqtt/mqtt_client.h"
#include "mqtt/password_file.h"
#include "schedule/timer_file_io.h"
#include "settings/settings.h"
#include "sun/location.h"
#include "sun/timer_text.h"

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
// The settings cannot work as they are (or another bridge serves the same
// topics): starting again will not help, and the service does not.
constexpr int ExitUsage = 2;

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void OnStop(int) {
    stopRequested = 1;
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A serial device that goes away must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

std::string HostName() {
    char host[256] = "";
    if (::gethostname(host, sizeof host) != 0) return "localhost";
    host[sizeof host - 1] = '\0';
    return host;
}

// The location (from the options, else ./mivra.ini, only read), and with a
// sun schedule that schedule read and computed for today once, so a wrong
// line or a missing location is said now and not first at the daily run.
bool ReadySunSchedule(BridgeConfig& config, std::string& error) {
    std::string noLocation = NoLocationText;
    if (!config.location) {
        // Also without a sun schedule: a schedule published as text may use
        // sun words.
        const LocationSetting setting = ReadLocationFromFile(std::string(ProfileFileName));
        config.location = setting.location;
        if (!setting.error.empty()) noLocation = setting.error + "; " + noLocation;
        if (!setting.error.empty() && config.sunSchedule.empty())
            LogLine(LogLevel::Warning, setting.error);
    }
    if (config.sunSchedule.empty()) return true;
    if (!config.location) {
        error = config.sunSchedule + ": " + noLocation + " ([sun] location in the config)";
        return false;
    }
    std::string text;
    if (error = ReadTextFile(config.sunSchedule, text); !error.empty()) return false;
    const TimerTextImport schedule =
        ImportTimerText(text, SunTimesFor{config.location, noLocation, LocalToday()});
    if (!schedule.table && !schedule.error.problem.empty()) {
        // A sun time that has no time today (far north, around midsummer or
        // midwinter) is today's matter, not a fault of the schedule: the bridge
        // runs, and the daily update says so again until the sun comes back.
        LogLine(LogLevel::Warning, config.sunSchedule + ": " + ErrorText(schedule.error));
        return true;
    }
    if (!schedule.table) {
        error = config.sunSchedule + ": " + ErrorText(schedule.error);
        return false;
    }
    if (schedule.sunWords.empty())
        LogLine(LogLevel::Info,
                config.sunSchedule + " has no sun times: the daily run keeps its fixed events");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    ConfigResult parsed = ParseBridgeCommandLine(words);
    if (!parsed.config) {
        std::fprintf(stderr, "mivra-mqtt: %s\n%s\n", PrintableText(parsed.error).c_str(),
                     BridgeUsageLine);
        return ExitUsage;
    }
    BridgeConfig& config = *parsed.config;
    if (config.help) {
        std::fputs(BridgeHelpText().c_str(), stdout);
        return ExitDone;
    }
    if (config.version) {
        std::printf("mivra-mqtt %s\n", MIVRA_VERSION);
        return ExitDone;
    }
    SetLogVerbose(config.verbose);
    if (std::string error; !ReadySunSchedule(config, error)) {
        LogLine(LogLevel::Error, error);
        return ExitUsage;
    }

    if (config.clientId.empty()) config.clientId = DefaultClientId(HostName(), config.prefix);
    const std::string broker = config.brokerHost + ":" + std::to_string(config.BrokerPort());
    if (std::string error; !HoldClientIdOnThisHost(broker, config.clientId, error)) {
        LogLine(LogLevel::Error, error);
        return ExitUsage;
    }

    MqttSettings mqtt;
    mqtt.host = config.brokerHost;
    mqtt.port = config.BrokerPort();
    mqtt.clientId = config.clientId;
    mqtt.user = config.user;
    mqtt.caFile = config.caFile;
    mqtt.willTopic = config.prefix + "/status";
    mqtt.protocol = config.protocol;
    if (!config.passwordFile.empty()) {
        if (config.user.empty()) {
            LogLine(LogLevel::Error,
                    "a password file names no user: the broker takes a password "
                    "only with a user (--user or [mqtt] user)");
            return ExitUsage;
        }
        const PasswordFile password = ReadPasswordFile(config.passwordFile);
        if (!password.error.empty()) {
            LogLine(LogLevel::Error, password.error);
            return ExitUsage;
        }
        if (!password.warning.empty()) LogLine(LogLevel::Warning, password.warning);
        mqtt.password = password.password;
    }

    CatchStopSignals();
    // The one link the bridge talks to the controller through.
    ControllerLink link;
    UseBridgeReporter(link);
    // The bridge opens the port by this name when a command first needs it.
    config.port = ChoosePortName(config.port, std::string(ProfileFileName));
    LogLine(LogLevel::Info, "mivra-mqtt " + std::string(MIVRA_VERSION) + ": port " + *config.port +
                                ", broker " + mqtt.host + ":" + std::to_string(mqtt.port) + ", " +
                                std::to_string(config.units.size()) +
                                (config.units.size() == 1 ? " unit" : " units") +
                                ", topics under " + config.prefix + "/");
    if (config.units.empty())
        LogLine(LogLevel::Warning,
                "no units configured (--unit or [units]): only the clock and "
                "the schedule can be used");

    MqttClient client;
    std::string error;
    if (!client.Start(mqtt, error)) {
        LogLine(LogLevel::Error, error);
        return ExitFailed;
    }
    BridgeEnd end = BridgeEnd::Stopped;
    {
        Bridge bridge(config, client, link);
        end = bridge.Run(stopRequested);
    }
    ClosePort(link);
    if (end == BridgeEnd::AnotherBridge) {
        // The status is the other bridge's to say.
        client.Leave();
        return ExitUsage;
    }
    client.Stop(config.prefix + "/status", "offline");
    return ExitDone;
}
