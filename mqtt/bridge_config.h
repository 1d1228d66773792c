// What mivra-mqtt is told: the broker, the topics, the controller's port and
// the units, from a config file and the command line. Read without touching
// the network, the port or any file but the ones named, so every wrong setting
// is refused before anything starts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/unit_address.h"
#include "mqtt/protocol_choice.h"
#include "sun/sun_times.h"

enum class UnitKind { Light, Switch };

struct UnitConfig {
    UnitAddress address;
    UnitKind kind = UnitKind::Switch;
    std::string name;  // as Home Assistant shows it; the address when none is given
};

struct BridgeConfig {
    std::string brokerHost = "localhost";
    std::optional<int> brokerPort;  // 1883, or 8883 with a CA file
    std::string user;
    std::string passwordFile;  // the password is read from here, never given on the command line
    std::string caFile;        // TLS to the broker when set
    std::string clientId;      // DefaultClientId() when none is given
    MqttProtocol protocol = MqttProtocol::Automatic;  // MQTT 5, or 3.1.1 for a broker without it
    std::string prefix = "mivra";
    std::string discoveryPrefix = "homeassistant";
    std::string deviceName =
        "CP290";                      // the device Home Assistant shows; two controllers, two names
    int brightnessScale = 100;        // the brightness topics count 0..100 or 0..255
    std::optional<std::string> port;  // as mivractl: else BaseComm of ./mivra.ini, else COM1
    int pollSeconds = 60;             // how often the controller is asked whether it answers
    // The controller's clock set from this computer's at start, after the
    // controller lost it and when the UTC offset changes.
    bool setClock = true;
    std::vector<UnitConfig> units;  // in address order, one per address
    // The daily refresh of a text schedule's sun times; none when empty.
    std::string sunSchedule;
    int sunMinute = 5;                 // when, in minutes after local midnight (00:05)
    int sunRetrySeconds = 120;         // a failed daily run's first wait before it is tried again
    std::optional<Location> location;  // else Latitude= and Longitude= of ./mivra.ini
    bool verbose = false;
    bool help = false;
    bool version = false;

    int BrokerPort() const { return brokerPort ? *brokerPort : caFile.empty() ? 1883 : 8883; }
};

struct ConfigResult {
    std::optional<BridgeConfig> config;
    std::string error;  // what was wrong, naming the file and line or the option
};

// The INI text of a config file (the sections [mqtt], [controller], [sun] and
// [units]) over `base`; `fileName` names the file in errors.
ConfigResult ReadConfigText(std::string_view text, std::string_view fileName, BridgeConfig base);

// The words after the program's name: --config FILE is read first, wherever it
// stands, and every other option then overrides what the file set.
ConfigResult ParseBridgeCommandLine(std::span<const std::string_view> words);

// "A1:light:Porch", "B3:switch", as --unit takes them.
std::optional<UnitConfig> ParseUnitOption(std::string_view text, std::string& error);
// "HOST", "HOST:PORT", "[::1]:PORT".
bool ParseBroker(std::string_view text, BridgeConfig& config, std::string& error);

// "A1".
std::string AddressText(const UnitAddress& address);

// "mivra-mqtt-HOST-PREFIX": bridges on two machines, or for two prefixes, never
// share an id (a broker drops the older of two connections with one id, and
// each would drop the other every second). Characters other than letters,
// digits, '-' and '.' become '_'.
std::string DefaultClientId(std::string_view host, std::string_view prefix);

inline constexpr const char* BridgeUsageLine =
    "usage: mivra-mqtt [--config FILE] [--broker HOST[:PORT]] [--port NAME] "
    "[--unit ADDRESS:KIND[:NAME]]... [OPTIONS]";
std::string BridgeHelpText();
