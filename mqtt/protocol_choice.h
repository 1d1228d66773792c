// Which MQTT version the bridge speaks to its broker. MQTT 5 lets the bridge
// tell the broker the largest packet it takes, so a message far past what a
// command can hold is never sent to it at all; MQTT 3.1.1 has no such word,
// and a broker that speaks only 3.1.1 still has to be served.
#pragma once

#include <optional>
#include <string_view>

// As the config says it: "auto" (the default), "5" or "3.1.1".
enum class MqttProtocol { Automatic, V5, V311 };

std::optional<MqttProtocol> ParseMqttProtocol(std::string_view word);

enum class MqttVersion { V5, V311 };

const char* MqttVersionName(MqttVersion version);  // "MQTT 5", "MQTT 3.1.1"

// What the broker made of one connection.
enum class ConnectionOutcome {
    Answered,          // a CONNACK that took it
    RefusedVersion,    // a CONNACK saying "unacceptable protocol version"
    RefusedOther,      // a CONNACK refusing it for another reason (the user, the password)
    ClosedUnanswered,  // closed before any CONNACK
    Lost,              // closed after it was answered
};

// The version of the next connection, from what the broker made of the
// earlier ones. A version given in the config is kept whatever comes. When
// automatic:
// - MQTT 5 first. A broker that refuses it by name gets 3.1.1 from then on.
// - A broker that closes an MQTT 5 connection unanswered may speak only
//   3.1.1 (some hosted brokers do so), or be restarting: 3.1.1 is tried for
//   the next connection, and MQTT 5 again once that one ends, so a broker that
//   was only restarting gets MQTT 5 back at the next connection.
// - Once a broker has answered MQTT 5, a connection it closes unanswered is a
//   restart, not a refusal: MQTT 5 is kept.
// - A 3.1.1 connection refused by its version, or closed unanswered, was not
//   refused for MQTT 5's sake: MQTT 5 again.
class ProtocolChoice {
  public:
    explicit ProtocolChoice(MqttProtocol setting);

    MqttVersion Version() const { return version_; }
    // True when the next connection is to use the other version.
    bool Took(ConnectionOutcome outcome);
    // Whether 3.1.1 came of MQTT 5's being refused by name: the broker
    // speaks 3.1.1 only, not merely for this connection.
    bool RefusedByName() const { return refusedByName_; }

  private:
    bool Use(MqttVersion version);

    bool automatic_;
    MqttVersion version_;
    bool answeredV5_ = false;
    bool refusedByName_ = false;
};
