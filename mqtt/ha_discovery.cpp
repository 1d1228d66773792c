#include "mqtt/ha_discovery.h"

#include <nlohmann/json.hpp>

#include "mqtt/json_text.h"

namespace {

using nlohmann::json;

json Device(const BridgeTopics& topics) {
    return {{"identifiers", json::array({topics.node + "_cp290"})},
            {"name", "CP290"},
            {"manufacturer", "X10"},
            {"model", "CP290 computer interface"},
            {"sw_version", std::string("mivra-mqtt ") + MIVRA_VERSION}};
}

// What every entity of the bridge shares: the device and its availability.
json Common(const BridgeTopics& topics, const std::string& object, const std::string& name) {
    return {{"name", name},
            {"unique_id", topics.node + "_" + object},
            {"object_id", topics.node + "_" + object},
            {"availability_topic", topics.Status()},
            {"payload_available", "online"},
            {"payload_not_available", "offline"},
            {"device", Device(topics)},
            {"qos", 1}};
}

json UnitPayload(const UnitConfig& unit, const BridgeTopics& topics, int brightnessScale) {
    const std::string object = AddressText(unit.address);
    json payload = Common(topics, object, unit.name);
    payload["command_topic"] = topics.Unit(unit.address, "set");
    payload["state_topic"] = topics.Unit(unit.address, "state");
    payload["payload_on"] = "ON";
    payload["payload_off"] = "OFF";
    payload["optimistic"] = false;
    if (unit.kind == UnitKind::Light) {
        payload["brightness_command_topic"] = topics.Unit(unit.address, "brightness/set");
        payload["brightness_state_topic"] = topics.Unit(unit.address, "brightness");
        payload["brightness_scale"] = brightnessScale;
        // Turning a lamp on at a brightness sends the brightness alone: one
        // dim command on the line, not an On and then a Dim.
        payload["on_command_type"] = "brightness";
    } else {
        payload["state_on"] = "ON";
        payload["state_off"] = "OFF";
    }
    return payload;
}

}  // namespace

std::vector<DiscoveryMessage> DiscoveryMessages(const BridgeConfig& config,
                                                const BridgeTopics& topics) {
    std::vector<DiscoveryMessage> messages;
    for (const UnitConfig& unit : config.units) {
        const std::string component = unit.kind == UnitKind::Light ? "light" : "switch";
        const std::string object = AddressText(unit.address);
        messages.push_back({component, object, topics.DiscoveryConfig(component, object),
                            JsonText(UnitPayload(unit, topics, config.brightnessScale))});
    }
    json clock = Common(topics, "clock", "Set clock");
    clock["command_topic"] = topics.prefix + "/clock/set";
    clock["payload_press"] = "PRESS";
    clock["entity_category"] = "config";
    clock["icon"] = "mdi:clock-edit-outline";
    messages.push_back(
        {"button", "clock", topics.DiscoveryConfig("button", "clock"), JsonText(clock)});
    return messages;
}
