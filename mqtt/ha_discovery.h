// Home Assistant's MQTT discovery: one retained config for each unit (an MQTT
// light with brightness for a lamp, an MQTT switch for an appliance), a button
// that sets the controller's clock and, with a sun schedule, one that runs its
// update, and the diagnostics: whether the controller answers, whether its
// clock is set, the last command's result and the sun update's. All in one
// device, the controller, named as configured. What needs the controller is
// available only while both the bridge and the controller are.
#pragma once

#include <string>
#include <vector>

#include "mqtt/bridge_config.h"
#include "mqtt/topics.h"

struct DiscoveryMessage {
    std::string component;  // "light", "switch", "button", "binary_sensor", "sensor"
    std::string object;     // "A1", "clock", "controller", "last_result"
    std::string topic;
    std::string payload;  // JSON
};

// Every config the bridge's settings call for.
std::vector<DiscoveryMessage> DiscoveryMessages(const BridgeConfig& config,
                                                const BridgeTopics& topics);
