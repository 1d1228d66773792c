/*
 * Keeps the version for the next connection and changes it by how the last one ended. Took must
 * hear of each outcome in order, since earlier answers and refusals decide what a later close
 * means.
 */
#include "mqtt/protocol_choice.h"

std::optional<MqttProtocol> ParseMqttProtocol(std::string_view word) {
    if (word == "auto") return MqttProtocol::Automatic;
    if (word == "5") return MqttProtocol::V5;
    if (word == "3.1.1") return MqttProtocol::V311;
    return std::nullopt;
}

const char* MqttVersionName(MqttVersion version) {
    return version == MqttVersion::V5 ? "MQTT 5" : "MQTT 3.1.1";
}

ProtocolChoice::ProtocolChoice(MqttProtocol setting)
    : automatic_(setting == MqttProtocol::Automatic),
      version_(setting == MqttProtocol::V311 ? MqttVersion::V311 : MqttVersion::V5) {}

bool ProtocolChoice::Use(MqttVersion version) {
    const bool other = version != version_;
    version_ = version;
    return other;
}

bool ProtocolChoice::Took(ConnectionOutcome outcome) {
    if (!automatic_) return false;
    const bool v5 = version_ == MqttVersion::V5;
    switch (outcome) {
        case ConnectionOutcome::Answered:
            if (v5) answeredV5_ = true;
            return false;
        case ConnectionOutcome::RefusedVersion:
            // Set when MQTT 5 was refused, which holds 3.1.1 through later closes and losses;
            // cleared when 3.1.1 is itself refused.
            refusedByName_ = v5;
            return Use(v5 ? MqttVersion::V311 : MqttVersion::V5);
        case ConnectionOutcome::ClosedUnanswered:
            // Use runs only if the first test passes, so version_ stays put once MQTT 5 was
            // answered.
            if (v5) return !answeredV5_ && Use(MqttVersion::V311);
            return !refusedByName_ && Use(MqttVersion::V5);
        case ConnectionOutcome::Lost:
            return !v5 && !refusedByName_ && Use(MqttVersion::V5);
        case ConnectionOutcome::RefusedOther:
            return false;
    }
    return false;
}
