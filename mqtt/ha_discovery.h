// Home Assistant's MQTT discovery: one retained config for each unit (an MQTT
// light with brightness for a lamp, an MQTT switch for an appliance) and a
// button that sets the controller's clock, all in one device, the controller.
#pragma once

#include <string>
#include <vector>

#include "mqtt/bridge_config.h"
#include "mqtt/topics.h"

struct DiscoveryMessage {
    std::string component;  // "light", "switch", "button"
    std::string object;     // "A1", "clock"
    std::string topic;
    std::string payload;  // JSON
};

// Every config the bridge's settings call for.
std::vector<DiscoveryMessage> DiscoveryMessages(const BridgeConfig& config,
                                                const BridgeTopics& topics);
