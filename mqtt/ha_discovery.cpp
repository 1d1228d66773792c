/*
 * Turns the bridge's settings into Home Assistant discovery messages, one JSON config for each
 * entity. A payload starts from Common, which fills in identity, availability, device and origin,
 * and then gains the topics and values of its own kind. DiscoveryMessages passes each one to its
 * add helper, which pairs it with its discovery topic and serialises it: units first, then the
 * fixed entities, then those for the sun schedule. Nothing is sent or remembered here; the result
 * depends only on the two arguments and the build's version.
 */
#include "mqtt/ha_discovery.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "mqtt/json_text.h"

namespace {

using nlohmann::json;

// Home Assistant groups entities into one device by the identifiers, so each entity must carry the
// same value, and a changed node makes a new device. The name is only a label.
json Device(const BridgeConfig& config, const BridgeTopics& topics) {
    return {{"identifiers", json::array({topics.node + "_cp290"})},
            {"name", config.deviceName},
            {"manufacturer", "X10"},
            {"model", "CP290 computer interface"},
            {"sw_version", std::string("mivra-mqtt ") + MIVRA_VERSION}};
}

// Home Assistant's entity ids hold lower-case letters, digits and '_' only.
std::string EntityId(const std::string& component, const std::string& name) {
    std::string id = component + ".";
    // Any byte that is not a letter or digit becomes '_': component "light" with name "mivra_A1"
    // gives "light.mivra_a1". The casts to unsigned char are needed because isalnum and tolower
    // are undefined for a negative char.
    for (char c : name)
        id += std::isalnum(static_cast<unsigned char>(c))
                  ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                  : '_';
    return id;
}

json Availability(const std::string& topic) {
    return {
        {"topic", topic}, {"payload_available", "online"}, {"payload_not_available", "offline"}};
}

// What every entity of the bridge shares: the device, the origin, and its
// availability: the bridge's alone, or with `needsController` the
// controller's as well, both of which must be online.
json Common(const BridgeConfig& config, const BridgeTopics& topics, const std::string& component,
            const std::string& object, const std::string& name, bool needsController) {
    json availability = json::array({Availability(topics.Status())});
    if (needsController) availability.push_back(Availability(topics.ControllerStatus()));
    // Home Assistant recognises an entity by its unique_id, so changing the node or an object name
    // makes it a new entity there. The id keeps its case ("mivra_A1"), while the entity id
    // suggested beside it is lower-cased.
    return {{"name", name},
            {"unique_id", topics.node + "_" + object},
            {"default_entity_id", EntityId(component, topics.node + "_" + object)},
            {"availability", availability},
            {"availability_mode", "all"},
            {"device", Device(config, topics)},
            {"origin", {{"name", "mivra-mqtt"}, {"sw_version", MIVRA_VERSION}}},
            {"qos", 1}};
}

json UnitPayload(const BridgeConfig& config, const UnitConfig& unit, const BridgeTopics& topics,
                 const std::string& component) {
    // The same address text is the object in the discovery topic, so the topic and the unique_id
    // name the unit alike.
    const std::string object = AddressText(unit.address);
    json payload = Common(config, topics, component, object, unit.name, true);
    payload["command_topic"] = topics.Unit(unit.address, "set");
    payload["state_topic"] = topics.Unit(unit.address, "state");
    payload["payload_on"] = "ON";
    payload["payload_off"] = "OFF";
    // Home Assistant shows a new state only when it arrives on the state topic, not as soon as it
    // has sent the command.
    payload["optimistic"] = false;
    if (unit.kind == UnitKind::Light) {
        payload["brightness_command_topic"] = topics.Unit(unit.address, "brightness/set");
        payload["brightness_state_topic"] = topics.Unit(unit.address, "brightness");
        // The value that stands for full brightness on both brightness topics.
        payload["brightness_scale"] = config.brightnessScale;
        // Turning a lamp on at a brightness sends the brightness alone: one
        // dim command on the line, not an On and then a Dim.
        payload["on_command_type"] = "brightness";
    } else {
        // An MQTT light compares its state with payload_on and payload_off; state_on and state_off
        // are settings of the switch only.
        payload["state_on"] = "ON";
        payload["state_off"] = "OFF";
    }
    return payload;
}

}  // namespace

std::vector<DiscoveryMessage> DiscoveryMessages(const BridgeConfig& config,
                                                const BridgeTopics& topics) {
    std::vector<DiscoveryMessage> messages;
    const auto add = [&](const std::string& component, const std::string& object,
                         const json& payload) {
        messages.push_back(
            {component, object, topics.DiscoveryConfig(component, object), JsonText(payload)});
    };
    for (const UnitConfig& unit : config.units) {
        // Any kind other than Light is announced as a switch. UnitPayload makes the same test to
        // choose its keys, so a new kind has to be added in both places.
        const std::string component = unit.kind == UnitKind::Light ? "light" : "switch";
        add(component, AddressText(unit.address), UnitPayload(config, unit, topics, component));
    }

    json clock = Common(config, topics, "button", "clock", "Set clock", true);
    clock["command_topic"] = topics.prefix + "/clock/set";
    clock["payload_press"] = "PRESS";
    clock["entity_category"] = "config";
    clock["icon"] = "mdi:clock-edit-outline";
    add("button", "clock", clock);

    // The controller's own availability, shown while the bridge is there to tell it.
    json connected = Common(config, topics, "binary_sensor", "controller", "Controller", false);
    // This is the topic the other entities use for availability, read here as a state. If this
    // sensor needed the controller too, it would turn unavailable just when it should show
    // "offline".
    connected["state_topic"] = topics.ControllerStatus();
    connected["payload_on"] = "online";
    connected["payload_off"] = "offline";
    connected["device_class"] = "connectivity";
    connected["entity_category"] = "diagnostic";
    add("binary_sensor", "controller", connected);

    json clockSet = Common(config, topics, "binary_sensor", "clock_set", "Clock set", true);
    clockSet["state_topic"] = topics.ClockState();
    clockSet["payload_on"] = "ON";
    clockSet["payload_off"] = "OFF";
    clockSet["entity_category"] = "diagnostic";
    clockSet["icon"] = "mdi:clock-check-outline";
    add("binary_sensor", "clock_set", clockSet);

    // A sensor's state is at most 255 characters; the whole result stays in
    // its attributes.
    json last = Common(config, topics, "sensor", "last_result", "Last command", false);
    last["state_topic"] = topics.LastResult();
    // The parentheses make the cut apply to the joined text rather than to the outcome alone:
    // target "A1", command "on" and outcome "done" read "A1 on: done".
    last["value_template"] =
        "{{ (value_json.target ~ ' ' ~ value_json.command ~ ': ' ~ value_json.outcome)[:255] }}";
    last["json_attributes_topic"] = topics.LastResult();
    last["entity_category"] = "diagnostic";
    last["icon"] = "mdi:console-line";
    add("sensor", "last_result", last);

    if (!config.sunSchedule.empty()) {
        json sun = Common(config, topics, "button", "sun", "Update sun times", true);
        sun["command_topic"] = topics.prefix + "/sun/update";
        sun["payload_press"] = "PRESS";
        sun["entity_category"] = "config";
        sun["icon"] = "mdi:weather-sunset";
        add("button", "sun", sun);

        // Made without needsController, so the outcome of an update can still be read while the
        // controller is offline; the button above cannot be pressed then.
        json daily = Common(config, topics, "sensor", "sun_result", "Sun update", false);
        daily["state_topic"] = topics.SunResult();
        daily["value_template"] = "{{ value_json.outcome[:255] }}";
        daily["json_attributes_topic"] = topics.SunResult();
        daily["entity_category"] = "diagnostic";
        daily["icon"] = "mdi:weather-sunset";
        add("sensor", "sun_result", daily);
    }
    return messages;
}
