// Fuzz target: what reaches the bridge from outside. The first byte picks one
// of the bridge's command topics (or reads the input as a config file); the
// rest is the message's payload, or the topic and payload split at a NUL.
// Nothing may crash, every refusal is printable UTF-8 (it goes into JSON and
// the journal), an accepted command is for the topic it came on, and a config
// that is taken gives discovery configs that are valid JSON.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz/fuzz_require.h"
#include "log/printable_text.h"
#include "mqtt/command_message.h"
#include "mqtt/ha_discovery.h"
#include "mqtt/mqtt_client.h"
#include "mqtt/schedule_payload.h"
#include "mqtt/topics.h"
#include "sun/timer_text.h"

namespace {

const BridgeConfig& Config() {
    static const BridgeConfig config = [] {
        BridgeConfig c;
        c.units = {{{'A', 1}, UnitKind::Light, "Porch"}, {{'A', 3}, UnitKind::Switch, "Kettle"}};
        c.sunSchedule = "sun.txt";
        return c;
    }();
    return config;
}

constexpr std::string_view Topics[] = {
    "mivra/A1/set",
    "mivra/A1/brightness/set",
    "mivra/A3/set",
    "mivra/A3/brightness/set",
    "mivra/house/A/set",
    "mivra/clock/set",
    "mivra/schedule/text/set",
    "mivra/schedule/file/set",
    "mivra/sun/update",
};
constexpr std::size_t TopicCount = sizeof Topics / sizeof Topics[0];

bool Printable(std::string_view text) {
    return PrintableText(text) == text;
}

void CheckMessage(std::string_view topic, std::string_view payload, std::size_t length) {
    const BridgeTopics topics(Config());
    const CommandMessage message = ReadCommandMessage(Config(), topics, topic, payload, length);
    Require(Printable(message.refusal));
    Require(Printable(message.target));
    Require(message.command.has_value() == message.refusal.empty());
    if (!message.command) return;
    Require(length <= MessageRoom);
    Require(message.command->target == message.target);
    if (message.command->action == CommandAction::ScheduleText) {
        // What is queued is read the same way when it runs.
        Require(ScheduleFromText(message.command->payload).table.has_value());
        Require(ImportTimerText(payload).table.has_value());
    }
}

void CheckConfig(std::string_view text) {
    const ConfigResult read = ReadConfigText(text, "fuzz.ini", BridgeConfig{});
    Require(read.config.has_value() == read.error.empty());
    if (!read.config) return;
    const BridgeConfig& c = *read.config;
    Require(Printable(c.prefix) && Printable(c.discoveryPrefix) && Printable(c.clientId));
    for (const UnitConfig& unit : c.units) Require(Printable(unit.name));
    const BridgeTopics topics(c);
    for (const DiscoveryMessage& m : DiscoveryMessages(c, topics)) {
        const nlohmann::json parsed = nlohmann::json::parse(m.payload, nullptr, false);
        Require(!parsed.is_discarded());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t pick = data[0] % (TopicCount + 3);
    if (pick < TopicCount) {
        CheckMessage(Topics[pick], rest, rest.size());
    } else if (pick == TopicCount) {
        // Any topic under the prefix, any payload.
        const std::size_t nul = rest.find('\0');
        const std::string topic = "mivra/" + std::string(rest.substr(0, nul));
        const std::string_view payload =
            nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1);
        CheckMessage(topic, payload, payload.size());
    } else if (pick == TopicCount + 1) {
        // A message past the room, of which only the start was kept.
        CheckMessage(Topics[rest.size() % TopicCount], rest, MessageRoom + 1 + rest.size());
    } else {
        CheckConfig(rest);
    }
    return 0;
}
