/*
 * Builds the bridge's topic names and takes discovery config topics apart again.
 * ParseDiscoveryTopic reverses DiscoveryConfig, so a change to the layout of one needs the same
 * change in the other.
 */
#include "mqtt/topics.h"

#include <cctype>

BridgeTopics::BridgeTopics(const BridgeConfig& config)
    : prefix(config.prefix), discoveryPrefix(config.discoveryPrefix) {
    // A prefix "home/x-1" gives the node "home_x-1". The cast matters because isalnum is undefined
    // for a negative char.
    for (char c : config.prefix)
        node += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
}

std::string BridgeTopics::Unit(const UnitAddress& address, std::string_view leaf) const {
    return prefix + "/" + AddressText(address) + "/" + std::string(leaf);
}

std::string BridgeTopics::Result(std::string_view target) const {
    return prefix + "/" + std::string(target) + "/result";
}

std::string BridgeTopics::DiscoveryConfig(std::string_view component,
                                          std::string_view object) const {
    return discoveryPrefix + "/" + std::string(component) + "/" + node + "/" + std::string(object) +
           "/config";
}

// With discovery prefix "ha" and node "mivra", "ha/switch/mivra/A1/config" first loses "ha/", then
// yields the component "switch", and "mivra/A1/config" leaves the object "A1".
std::optional<DiscoveryName> ParseDiscoveryTopic(const BridgeTopics& topics,
                                                 std::string_view topic) {
    const std::string head = topics.discoveryPrefix + "/";
    if (topic.substr(0, head.size()) != head) return std::nullopt;
    topic.remove_prefix(head.size());
    const std::size_t slash = topic.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    DiscoveryName name{std::string(topic.substr(0, slash)), ""};
    topic.remove_prefix(slash + 1);
    const std::string nodeHead = topics.node + "/";
    const std::string_view tail = "/config";
    // The length test demands at least one character of object. Without it "mivra/config" would
    // pass, its single slash counted in both head and tail.
    if (topic.substr(0, nodeHead.size()) != nodeHead ||
        topic.size() <= nodeHead.size() + tail.size() ||
        topic.substr(topic.size() - tail.size()) != tail)
        return std::nullopt;
    name.object =
        std::string(topic.substr(nodeHead.size(), topic.size() - nodeHead.size() - tail.size()));
    if (name.object.find('/') != std::string::npos) return std::nullopt;
    return name;
}
