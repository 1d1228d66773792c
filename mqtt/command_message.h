// What a message on one of the bridge's command topics asks for. Read before
// anything is queued: a payload that is wrong or a unit that is not configured
// is refused with the reason, and nothing goes to the controller.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "mqtt/bridge_config.h"
#include "mqtt/command_queue.h"
#include "mqtt/topics.h"

struct CommandMessage {
    std::optional<BridgeCommand> command;
    std::string target;  // what the refusal's result is published for; empty when unknown
    std::string refusal;
};

// `length` is the whole message's when `payload` holds only its start (see
// MqttEvent); a message longer than MessageRoom is refused unread. Every text
// of a refusal is printable UTF-8, whatever bytes came.
CommandMessage ReadCommandMessage(const BridgeConfig& config, const BridgeTopics& topics,
                                  std::string_view topic, std::string_view payload,
                                  std::size_t length);
inline CommandMessage ReadCommandMessage(const BridgeConfig& config, const BridgeTopics& topics,
                                         std::string_view topic, std::string_view payload) {
    return ReadCommandMessage(config, topics, topic, payload, payload.size());
}

// Brightness on the topics (1 .. scale; 0 is Off) and the dim slider's eleven
// positions (0 .. 10) spread evenly over it: the nearest position, and back
// the position's brightness, rounded, never 0.
int PositionFromBrightness(int brightness, int scale);
int BrightnessFromPosition(int position, int scale);
