/*
 * Turns one topic and payload into either a command to queue or a refusal with its reason, keeping
 * no state between calls. ReadCommandMessage settles the length first, then ReadWholeMessage
 * matches the fixed topics and the houses and leaves what remains to UnitCommand. Results are
 * built by Accept or Refuse, so a message carries a command or a reason, not both. A refusal names
 * its target once the topic has named something known, and the length check relies on that.
 */
#include "mqtt/command_message.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "log/printable_text.h"
#include "mqtt/mqtt_client.h"
#include "mqtt/schedule_payload.h"

namespace {

// Trims white space at both ends before raising the case, so " off\n" reads as "OFF". The casts to
// unsigned char matter: isspace and toupper are undefined for negative values, which bytes above
// 0x7F become where char is signed.
std::string Upper(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// A word from a topic or a payload shown in a message: short, and printable.
std::string Shown(std::string_view payload) {
    // Cut first, made printable second: the cut at 40 bytes can split a UTF-8 character, and the
    // stray half must still go through PrintableText.
    std::string shown = PrintableText(payload.substr(0, 40));
    if (payload.size() > 40) shown += "...";
    return "\"" + shown + "\"";
}

CommandMessage Refuse(std::string target, std::string why) {
    return {std::nullopt, std::move(target), std::move(why)};
}

CommandMessage Accept(BridgeCommand command) {
    // Copied before the move below, which empties the command's own target.
    std::string target = command.target;
    return {std::move(command), std::move(target), ""};
}

// Anything but the two words gives nullopt rather than false, so that a garbled payload is refused
// instead of switching a lamp off.
std::optional<bool> OnOff(std::string_view payload) {
    const std::string word = Upper(payload);
    if (word == "ON") return true;
    if (word == "OFF") return false;
    return std::nullopt;
}

// The pointer is into config.units, so it holds only while that vector is unchanged; null means
// the unit is not configured.
const UnitConfig* FindUnit(const BridgeConfig& config, const UnitAddress& address) {
    for (const UnitConfig& unit : config.units)
        if (unit.address == address) return &unit;
    return nullptr;
}

CommandMessage UnitCommand(const BridgeConfig& config, std::string_view addressWord,
                           std::string_view leaf, std::string_view payload) {
    const auto address = ParseUnit(addressWord);
    // This refusal and the next leave the target empty, since no configured unit is named.
    if (!address) return Refuse("", Shown(addressWord) + " is no unit address");
    // Written from the parsed address, not from the topic, so "a1" and "A1" share one target and
    // replace each other in the queue.
    const std::string target = AddressText(*address);
    const UnitConfig* unit = FindUnit(config, *address);
    if (!unit) return Refuse("", target + " is not one of the configured units");
    BridgeCommand command{target, CommandAction::On, *address, 10, ""};
    if (leaf == "set") {
        const auto on = OnOff(payload);
        if (!on) return Refuse(target, Shown(payload) + " is neither ON nor OFF");
        command.action = *on ? CommandAction::On : CommandAction::Off;
        return Accept(command);
    }
    // Checked before the number is read: a switch refuses even brightness 0, and is turned off
    // through "set".
    if (unit->kind != UnitKind::Light)
        return Refuse(target, target + " is a switch, which has no brightness");
    const std::string text = Upper(payload);
    int brightness = 0;
    // from_chars reports overflow as an error and stops at the first character that is no digit,
    // so the test of end is what refuses "50%". It skips no leading space itself; Upper has
    // trimmed that.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), brightness);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        brightness < 0 || brightness > config.brightnessScale)
        return Refuse(target, Shown(payload) + " is no brightness from 0 to " +
                                  std::to_string(config.brightnessScale));
    // Zero has to become Off, because Dim's lowest position is still a lit lamp at brightness 1.
    if (brightness == 0) {
        command.action = CommandAction::Off;
    } else {
        command.action = CommandAction::Dim;
        command.position = PositionFromBrightness(brightness, config.brightnessScale);
        // The number asked for is kept beside the position, as they can differ: 45 of 100 goes to
        // position 4, whose own brightness is 41.
        command.brightness = brightness;
    }
    return Accept(command);
}

}  // namespace

// Position 0 is brightness 1 and position 10 the whole scale, evenly between:
// a lamp that is on never shows 0, which Home Assistant takes for no value.
int PositionFromBrightness(int brightness, int scale) {
    // The scale must be at least 2, since steps is the divisor below. Adding half of it rounds to
    // the nearest position: of 100, 45 gives (440 + 49) / 99 = 4 and 46 gives (450 + 49) / 99 = 5.
    const int steps = scale - 1;
    return std::clamp(((brightness - 1) * 10 + steps / 2) / steps, 0, 10);
}

// The 5 rounds the division by ten: position 5 of 255 is 1 + (1270 + 5) / 10 = 128.
int BrightnessFromPosition(int position, int scale) {
    return 1 + (position * (scale - 1) + 5) / 10;
}

namespace {

// The fixed topics come before the split at the first slash, which would otherwise take "clock"
// for a unit address.
CommandMessage ReadWholeMessage(const BridgeConfig& config, const BridgeTopics& topics,
                                std::string_view topic, std::string_view payload) {
    const std::string head = topics.prefix + "/";
    if (topic.substr(0, head.size()) != head) return Refuse("", "not a topic of the bridge");
    std::string_view rest = topic.substr(head.size());
    // The payload is not looked at here, nor for the sun update: the topic alone is the request.
    if (rest == "clock/set") return Accept({"clock", CommandAction::SetClock, {}, 10, ""});
    if (rest == "sun/update") {
        if (config.sunSchedule.empty())
            return Refuse("sun",
                          "no sun schedule is configured (--sun-schedule or [sun] schedule)");
        return Accept({"sun", CommandAction::SunUpdate, {}, 10, ""});
    }
    if (rest == "schedule/text/set" || rest == "schedule/file/set") {
        const bool text = rest == "schedule/text/set";
        // Parsed here only to refuse a bad schedule early. The table is dropped and the payload
        // queued as it came, to be parsed again when the command runs, so sun times are those of
        // that moment.
        const SchedulePayload schedule =
            text ? ScheduleFromText(payload, SunTimesFor{config.location})
                 : ScheduleFromTimerFile(payload);
        if (!schedule.table) return Refuse("schedule", schedule.error);
        return Accept({"schedule",
                       text ? CommandAction::ScheduleText : CommandAction::ScheduleFile,
                       {},
                       10,
                       std::string(payload)});
    }
    // Eleven is "house/", one letter and "/set". The length is tested before substr(7), which
    // would throw on a shorter text.
    if (rest.substr(0, 6) == "house/" && rest.size() == 11 && rest.substr(7) == "/set") {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[6])));
        if (letter < 'A' || letter > 'P')
            return Refuse("", Shown(rest.substr(6, 1)) + " is no house code A .. P");
        const std::string target = "house/" + std::string(1, letter);
        const auto on = OnOff(payload);
        if (!on) return Refuse(target, Shown(payload) + " is neither ON nor OFF");
        // Unit 1 only fills the address; a house command is sent from the house letter alone.
        return Accept({target, *on ? CommandAction::HouseOn : CommandAction::HouseOff,
                       UnitAddress{letter, 1}, 10, ""});
    }
    // Split at the first slash, so "A1/brightness/set" gives "A1" and the leaf "brightness/set".
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return Refuse("", "no command topic");
    const std::string_view leaf = rest.substr(slash + 1);
    if (leaf != "set" && leaf != "brightness/set") return Refuse("", "no command topic");
    return UnitCommand(config, rest.substr(0, slash), leaf, payload);
}

}  // namespace

CommandMessage ReadCommandMessage(const BridgeConfig& config, const BridgeTopics& topics,
                                  std::string_view topic, std::string_view payload,
                                  std::size_t length) {
    // A payload shorter than the stated length is only the start of a message and must not be
    // acted on, even if that start reads well.
    if (length <= MessageRoom && payload.size() == length)
        return ReadWholeMessage(config, topics, topic, payload);
    // Only the topic is read, for whom the refusal is.
    const CommandMessage topicOnly = ReadWholeMessage(config, topics, topic, "");
    // With neither target nor command the topic itself was wrong, and that reason is returned
    // rather than the size. Otherwise the size refusal goes out under the target found, even where
    // the empty payload was accepted, as on the clock's topic.
    if (topicOnly.target.empty() && !topicOnly.command) return topicOnly;
    return Refuse(topicOnly.target, "a message of " + std::to_string(length) +
                                        " bytes; the bridge takes at most " +
                                        std::to_string(MessageRoom));
}
