// The bridge's topics. Under the prefix ("mivra"), per unit "mivra/A1/...":
//   set              ON or OFF                       (in)
//   brightness/set   0 .. the brightness scale       (in, lights)
//   state            ON or OFF, retained             (out)
//   brightness       0 .. the brightness scale, retained (out, lights)
//   result           how the last command ended      (out)
// and, in, each with how it ended on "<prefix>/<target>/result":
//   house/A/set                   ON, OFF: every unit of house A ("house/A/result")
//   clock/set                     any payload: the controller's clock from this
//                                 computer's ("clock/result")
//   schedule/text/set, schedule/file/set
//                                 a schedule to download ("schedule/result")
//   sun/update                    any payload: the sun schedule now ("sun/result")
// Retained: "mivra/status", the bridge's availability (online, or offline by
// its last will); "mivra/controller/status", whether the controller answers
// (online, offline); "mivra/clock/state", whether the controller's clock is
// set (ON, OFF); "mivra/bridge/last_result", the last command's result with
// its target, and "mivra/sun/last_result", the last sun update's.
// "mivra/bridge/ping" and "mivra/bridge/here" keep a second bridge off the
// same prefix. Home Assistant's discovery configs are under the discovery
// prefix ("<discovery>/<component>/<node>/<object>/config"), and its "status"
// there is listened to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mqtt/bridge_config.h"

struct BridgeTopics {
    std::string prefix;
    std::string discoveryPrefix;
    std::string node;  // the prefix as Home Assistant's ids allow: letters, digits, _ and -

    explicit BridgeTopics(const BridgeConfig& config);

    std::string Status() const { return prefix + "/status"; }
    std::string ControllerStatus() const { return prefix + "/controller/status"; }
    std::string ClockState() const { return prefix + "/clock/state"; }
    std::string LastResult() const { return prefix + "/bridge/last_result"; }
    std::string SunResult() const { return prefix + "/sun/last_result"; }
    // Whether another bridge serves the prefix (mqtt/bridge_claim.h).
    std::string Ping() const { return prefix + "/bridge/ping"; }
    std::string Here() const { return prefix + "/bridge/here"; }
    std::string Unit(const UnitAddress& address, std::string_view leaf) const;
    // "<prefix>/<target>/result" for "A1", "house/A", "clock", "schedule".
    std::string Result(std::string_view target) const;
    std::string DiscoveryStatus() const { return discoveryPrefix + "/status"; }
    // "<discovery>/<component>/<node>/<object>/config"
    std::string DiscoveryConfig(std::string_view component, std::string_view object) const;
    // Every config of this bridge's node, to find those no longer wanted.
    std::string AllDiscoveryConfigs() const { return discoveryPrefix + "/+/" + node + "/+/config"; }
};

// The component and object of one of this node's discovery config topics.
struct DiscoveryName {
    std::string component;
    std::string object;
};
std::optional<DiscoveryName> ParseDiscoveryTopic(const BridgeTopics& topics,
                                                 std::string_view topic);
