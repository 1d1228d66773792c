/*
 * Turns the command line and its INI files into one BridgeConfig, or into an error text without a
 * config. ParseBridgeCommandLine first matches every word against the option table, then reads the
 * config files in the order given, and applies the other options last, so an option beats a file
 * wherever it stands. The file reader rewrites its keys as option names and hands the values to
 * the same setters, so both sources meet the same checks. The first error ends the parse, and the
 * help text is built from the same table.
 */
#include "mqtt/bridge_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "files/text_lines.h"
#include "log/printable_text.h"
#include "schedule/timer_file_io.h"
#include "sun/location.h"

namespace {

std::string Quoted(std::string_view word) {
    return "\"" + PrintableText(word) + "\"";
}

// Names that end up in topics, in Home Assistant, in the broker's log: no
// control characters, and UTF-8 (which MQTT requires of topics and JSON of
// its texts).
bool PlainText(std::string_view text) {
    // The text is plain when PrintableText leaves it unchanged, so the rule for what is allowed
    // lives there and not in a second list here.
    return PrintableText(text) == text;
}

std::string NotPlain(std::string_view text, const char* what) {
    return Quoted(text) + ": " + what +
           " may hold no control characters and no bytes that are not UTF-8";
}

std::string_view Trim(std::string_view text) {
    // The casts matter for names with UTF-8 letters: where char is signed, their bytes are
    // negative, and isspace is undefined for such values.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::optional<int> WholeNumber(std::string_view text, int lowest, int highest) {
    int value = 0;
    // from_chars skips no blanks and takes no plus sign, and `end` must reach the end of the text,
    // so "+60", " 60" and "60s" are all refused. An empty text or a number too large for int comes
    // back as an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < lowest ||
        value > highest)
        return std::nullopt;
    return value;
}

std::optional<UnitKind> KindOf(std::string_view word) {
    const std::string lower = Lower(word);
    if (lower == "light") return UnitKind::Light;
    if (lower == "switch") return UnitKind::Switch;
    return std::nullopt;
}

// "00:05": minutes after midnight.
std::optional<int> MinuteOfDay(std::string_view text) {
    const std::size_t colon = text.find(':');
    // One or two digits for the hour and exactly two characters for the minute: "7:05" has its
    // colon at 1 and size 4, and gives 7 * 60 + 5 = 425. "07:5" is one character short and is
    // refused, and "24:00" fails the range of the hour below.
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() != colon + 3)
        return std::nullopt;
    const auto hour = WholeNumber(text.substr(0, colon), 0, 23);
    const auto minute = WholeNumber(text.substr(colon + 1), 0, 59);
    if (!hour || !minute) return std::nullopt;
    return *hour * 60 + *minute;
}

// A unit named again replaces the earlier one; the list stays in address order.
void PutUnit(std::vector<UnitConfig>& units, UnitConfig unit) {
    // Erasing before adding keeps at most one entry an address. The sort compares unit numbers as
    // numbers, so A2 comes before A10, and A10 before B1.
    std::erase_if(units, [&](const UnitConfig& u) { return u.address == unit.address; });
    units.push_back(std::move(unit));
    std::sort(units.begin(), units.end(), [](const UnitConfig& a, const UnitConfig& b) {
        return a.address.house != b.address.house ? a.address.house < b.address.house
                                                  : a.address.unit < b.address.unit;
    });
}

// Sets one setting that the file's [mqtt] and [controller] keys and the
// options share; `key` is the option's name without its dashes.
bool SetValue(BridgeConfig& c, std::string_view key, std::string_view value, std::string& error) {
    // The refusals below use the comma operator: they fill `error`, then return false. Each comes
    // before its setting is assigned, so a refused value leaves `c` as it was.
    const auto text = std::string(value);
    if (key == "broker") return ParseBroker(value, c, error);
    if ((key == "user" || key == "client-id" || key == "prefix" || key == "discovery-prefix" ||
         key == "device-name") &&
        !PlainText(value))
        return error = NotPlain(value, key == "user"          ? "the user name"
                                       : key == "client-id"   ? "the client id"
                                       : key == "device-name" ? "the device name"
                                                              : "a topic prefix"),
               false;
    if (key == "user") {
        c.user = text;
    } else if (key == "password-file") {
        c.passwordFile = text;
    } else if (key == "ca-file") {
        c.caFile = text;
    } else if (key == "client-id") {
        if (text.empty()) return error = "the client id may not be empty", false;
        c.clientId = text;
    } else if (key == "prefix" || key == "discovery-prefix") {
        // The test for an empty text must come first, since front() and back() need a character to
        // look at. + and # are MQTT's wildcards, which a topic published to may not hold. A slash
        // inside, as in "home/attic", is allowed.
        if (text.empty() || text.find_first_of("+#") != std::string::npos || text.front() == '/' ||
            text.back() == '/')
            return error = Quoted(value) + ": a topic prefix without +, # or a slash at its ends",
                   false;
        (key == "prefix" ? c.prefix : c.discoveryPrefix) = text;
    } else if (key == "device-name") {
        // size() counts bytes, so a letter that takes two bytes in UTF-8 counts as two of the 100.
        if (text.empty() || text.size() > 100)
            return error = Quoted(value) + ": a device name of 1 to 100 bytes", false;
        c.deviceName = text;
    } else if (key == "brightness-scale") {
        // The range given here is only a wide bound; the next test narrows it to the two scales
        // allowed.
        const auto scale = WholeNumber(value, 0, 1000);
        if (!scale || (*scale != 100 && *scale != 255))
            return error = Quoted(value) + ": the brightness scale is 100 or 255", false;
        c.brightnessScale = *scale;
    } else if (key == "protocol") {
        // Values from a file arrive trimmed, those from the command line as typed. The settings
        // chosen by a word are trimmed and lowered here, so " AUTO" is taken like "auto"; the
        // numbers are not, so blanks around one are refused on the command line.
        const auto protocol = ParseMqttProtocol(Lower(Trim(value)));
        if (!protocol)
            return error = Quoted(value) + ": the MQTT version is 5, 3.1.1 or auto", false;
        c.protocol = *protocol;
    } else if (key == "port") {
        if (text.empty()) return error = "the port name may not be empty", false;
        c.port = text;
    } else if (key == "poll") {
        const auto seconds = WholeNumber(value, 5, 86400);
        if (!seconds) return error = Quoted(value) + ": seconds from 5 to 86400", false;
        c.pollSeconds = *seconds;
    } else if (key == "set-clock") {
        const std::string word = Lower(Trim(value));
        if (word != "yes" && word != "no") return error = Quoted(value) + ": yes or no", false;
        c.setClock = word == "yes";
    } else if (key == "sun-retry") {
        const auto seconds = WholeNumber(value, 10, 3600);
        if (!seconds) return error = Quoted(value) + ": seconds from 10 to 3600", false;
        c.sunRetrySeconds = *seconds;
    } else if (key == "sun-schedule") {
        if (text.empty()) return error = "the sun schedule's file name may not be empty", false;
        c.sunSchedule = text;
    } else if (key == "sun-time") {
        // Kept as minutes after midnight: "00:05" is stored as 5.
        const auto minute = MinuteOfDay(value);
        if (!minute)
            return error = Quoted(value) + ": a local time HH:MM from 00:00 to 23:59", false;
        c.sunMinute = *minute;
    } else if (key == "location") {
        const auto location = ParseLocation(value);
        if (!location)
            return error = Quoted(value) +
                           ": expected LAT,LON in decimal degrees, latitude -90..90 and "
                           "longitude -180..180, north and east positive",
                   false;
        c.location = location;
    } else {
        // A new setting needs a branch above, a row in Options() for the command line and a place
        // in KeyBelongs for the file. With the row or the place but no branch, its name ends up
        // here.
        return error = "unknown setting " + Quoted(key), false;
    }
    return true;
}

// Which keys each section of the file holds; a file key is the option's name
// with '_' for '-'.
bool KeyBelongs(std::string_view section, std::string_view option) {
    static const std::vector<std::string_view> mqttKeys = {
        "broker",      "user",    "password-file",    "ca-file",
        "client-id",   "prefix",  "discovery-prefix", "brightness-scale",
        "device-name", "protocol"};
    static const std::vector<std::string_view> controllerKeys = {"port", "poll", "set-clock"};
    // The [sun] names are compared as the file writes them, before ReadConfigText puts "sun-" in
    // front. So `time` belongs to the section and `sun_time` does not.
    if (section == "sun") {
        // [sun] schedule = ..., time = ..., location = ...
        return option == "schedule" || option == "time" || option == "location" ||
               option == "retry";
    }
    // Whatever is not "mqtt" counts as "controller" here. That holds because ReadConfigText admits
    // four section names only and deals with [units] before it asks.
    const auto& keys = section == "mqtt" ? mqttKeys : controllerKeys;
    return std::find(keys.begin(), keys.end(), option) != keys.end();
}

}  // namespace

std::string AddressText(const UnitAddress& address) {
    return std::string(1, address.house) + std::to_string(address.unit);
}

std::string DefaultClientId(std::string_view host, std::string_view prefix) {
    std::string id = "mivra-mqtt-" + std::string(host) + "-" + std::string(prefix);
    // 11 is the length of "mivra-mqtt-", so the fixed start is left alone; a change to that text
    // must change this number too. Host "pi" and prefix "home/attic" give
    // "mivra-mqtt-pi-home_attic".
    for (std::size_t i = 11; i < id.size(); ++i) {
        const auto c = static_cast<unsigned char>(id[i]);
        if (!std::isalnum(c) && c != '-' && c != '.') id[i] = '_';
    }
    return id;
}

bool ParseBroker(std::string_view text, BridgeConfig& config, std::string& error) {
    std::string_view host = text;
    std::optional<std::string_view> port;
    // Brackets keep the colons of an IPv6 address apart from the port's: "[::1]:1884" gives host
    // "::1" and port "1884", and "[::1]" gives no port. Without brackets the last colon starts the
    // port.
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return error = Quoted(text) + ": no closing ]", false;
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':')
                return error = Quoted(text) + ": expected HOST[:PORT]", false;
            port = text.substr(close + 2);
        }
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (host.empty()) return error = Quoted(text) + ": expected HOST[:PORT]", false;
    std::optional<int> number;
    // A colon with nothing behind it, as in "host:", still counts as a port given, and its empty
    // text is refused as no number.
    if (port) {
        number = WholeNumber(*port, 1, 65535);
        if (!number) return error = Quoted(text) + ": the port is a number from 1 to 65535", false;
    }
    // Both fields are set together, and only after every check. A broker named without a port
    // therefore also clears the port of an earlier one: "a:1884" in the file and then --broker b
    // leaves host b with no port set.
    config.brokerHost = std::string(host);
    config.brokerPort = number;
    return true;
}

std::optional<UnitConfig> ParseUnitOption(std::string_view text, std::string& error) {
    const std::size_t first = text.find(':');
    // Without a colon `first` is npos and the whole text is taken as the address. It is checked
    // before the missing kind, so a bad address is reported as such even when nothing follows it.
    const std::string_view address = text.substr(0, first);
    const auto parsed = ParseUnit(address);
    if (!parsed) {
        error = Quoted(address) + ": expected a unit address A1 .. P16";
        return std::nullopt;
    }
    if (first == std::string_view::npos) {
        error = Quoted(text) + ": expected ADDRESS:KIND[:NAME], KIND light or switch";
        return std::nullopt;
    }
    const std::string_view rest = text.substr(first + 1);
    const std::size_t second = rest.find(':');
    const std::string_view kindWord = rest.substr(0, second);
    const auto kind = KindOf(kindWord);
    if (!kind) {
        error = Quoted(kindWord) + ": the kind is light (a dimmable lamp) or switch (an appliance)";
        return std::nullopt;
    }
    UnitConfig unit{*parsed, *kind, ""};
    // Only the first two colons divide the text, so a name may hold more: "A1:light:Hall: left" is
    // named "Hall: left".
    if (second != std::string_view::npos) unit.name = std::string(Trim(rest.substr(second + 1)));
    if (!PlainText(unit.name)) {
        error = NotPlain(unit.name, "a unit's name");
        return std::nullopt;
    }
    // "A1:light" and "A1:light:" both end up named "A1", so a unit that leaves here has a name.
    if (unit.name.empty()) unit.name = AddressText(unit.address);
    return unit;
}

ConfigResult ReadConfigText(std::string_view text, std::string_view fileName, BridgeConfig base) {
    BridgeConfig config = std::move(base);
    // A byte-order mark, as some Windows editors write one.
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark)
        text.remove_prefix(ByteOrderMark.size());
    std::string section;
    int lineNumber = 0;
    std::vector<std::pair<UnitAddress, int>> unitLines;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // The last line may lack its newline. Then `end` is npos, and end + 1 would wrap to 0 and
        // read the same text again without end, so the rest is set empty instead.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Trimming also takes off the carriage return of a Windows line end.
        const std::string_view line = Trim(raw);
        const auto wrong = [&](const std::string& what) {
            return ConfigResult{std::nullopt, std::string(fileName) + " line " +
                                                  std::to_string(lineNumber) + ": " + what};
        };
        // A # or ; opens a comment only as the first character of a line; further on it is part of
        // the value. Skipping empty lines here also lets front() and back() below rely on a
        // character.
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            // A lone "[" fails this test, as its last character is the same "[". So a line that
            // passes has at least two characters, and size() - 2 cannot wrap below zero.
            if (line.back() != ']') return wrong(Quoted(line) + ": a section ends with ]");
            section = Lower(Trim(line.substr(1, line.size() - 2)));
            if (section != "mqtt" && section != "controller" && section != "sun" &&
                section != "units")
                return wrong("unknown section [" + section +
                             "]; the sections are [mqtt], [controller], [sun] and [units]");
            continue;
        }
        // The first = divides key from value, so a value may hold further ones.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return wrong(Quoted(line) + ": expected KEY = VALUE");
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (section.empty()) return wrong(Quoted(key) + " stands before any section");
        std::string error;
        if (section == "units") {
            // A1 = light Porch light
            const std::size_t space = value.find_first_of(" \t");
            const std::string_view kind = value.substr(0, space);
            const std::string_view name =
                space == std::string_view::npos ? std::string_view{} : Trim(value.substr(space));
            // The line is put back into the option's form, "A1:light:Porch light", to share its
            // parser. A line without a name gives "A1:light:", which takes the address as its
            // name.
            const auto unit = ParseUnitOption(
                std::string(key) + ":" + std::string(kind) + ":" + std::string(name), error);
            if (!unit) return wrong(error);
            // unitLines starts empty for each file, so naming a unit twice is an error only within
            // one file. A unit already in `config` from an earlier file is replaced by PutUnit
            // without complaint.
            const auto seen = std::find_if(unitLines.begin(), unitLines.end(),
                                           [&](const auto& u) { return u.first == unit->address; });
            if (seen != unitLines.end())
                return wrong(Quoted(key) + " is named twice, first on line " +
                             std::to_string(seen->second));
            unitLines.emplace_back(unit->address, lineNumber);
            PutUnit(config.units, *unit);
            continue;
        }
        // `Password_File` becomes `password-file`; a key already written with dashes passes as
        // well.
        std::string option = Lower(key);
        std::replace(option.begin(), option.end(), '_', '-');
        if (!KeyBelongs(section, option))
            return wrong("unknown key " + Quoted(key) + " in [" + section + "]");
        // The [sun] keys are the options without their "sun-".
        if (section == "sun" && option != "location") option = "sun-" + option;
        if (!SetValue(config, option, value, error)) return wrong(error);
    }
    return {std::move(config), ""};
}

namespace {

struct OptionShape {
    // Written without dashes. ParseBridgeCommandLine hands it to SetValue as the key, save for the
    // few names it deals with itself, so the spelling must match there.
    const char* name;
    const char* argument;  // nullptr for a flag
    const char* summary;
};

const std::vector<OptionShape>& Options() {
    static const std::vector<OptionShape> options = {
        {"config", "FILE", "read the settings from FILE first (INI, see the manual page)"},
        {"broker", "HOST[:PORT]", "the MQTT broker (localhost:1883)"},
        {"user", "NAME", "the user name at the broker"},
        {"password-file", "FILE", "the broker password, the first line of FILE"},
        {"ca-file", "FILE", "connect with TLS, trusting the certificates in FILE (port 8883)"},
        {"client-id", "ID", "the MQTT client id (mivra-mqtt-HOST-PREFIX)"},
        {"protocol", "5|3.1.1|auto",
         "the MQTT version (auto: 5, or 3.1.1 with a broker that refuses 5)"},
        {"prefix", "TOPIC", "the prefix of the bridge's topics (mivra)"},
        {"discovery-prefix", "TOPIC", "Home Assistant's discovery prefix (homeassistant)"},
        {"brightness-scale", "100|255", "what full brightness is on the brightness topics (100)"},
        {"device-name", "NAME", "the controller's name in Home Assistant (CP290)"},
        {"port", "NAME", "the controller's port (else BaseComm of ./mivra.ini, else COM1)"},
        {"unit", "ADDRESS:KIND[:NAME]", "a unit, e.g. A1:light:Porch or B3:switch:Kettle"},
        {"poll", "SECONDS", "ask the controller whether it answers this often (60)"},
        {"set-clock", "yes|no",
         "set the controller's clock at start, when lost, at summer time (yes)"},
        {"sun-schedule", "FILE", "refresh FILE's sun times in the controller at start and daily"},
        {"sun-time", "HH:MM", "the local time of the daily refresh (00:05)"},
        {"sun-retry", "SECONDS",
         "a failed daily refresh is tried again after this, then longer (120)"},
        {"location", "LAT,LON", "where sun times are computed (else ./mivra.ini's Latitude=)"},
        {"verbose", nullptr, "log every MQTT message that comes and goes"},
        {"help", nullptr, "print this help"},
        {"version", nullptr, "print the version"},
    };
    return options;
}

// Only the full name matches; shortened options are unknown. The pointer leads into the static
// table, which is not changed once built, so it stays valid for the OptionWords that keep it.
const OptionShape* FindOption(std::string_view name) {
    for (const OptionShape& shape : Options())
        if (name == shape.name) return &shape;
    return nullptr;
}

struct OptionWord {
    const OptionShape* shape = nullptr;
    // A view into the caller's words, which must outlive the parse. The first loop of
    // ParseBridgeCommandLine fills it for every option with an argument and refuses it for a flag,
    // so later code reads *w.value without a test.
    std::optional<std::string_view> value;
};

ConfigResult Wrong(std::string what) {
    return {std::nullopt, std::move(what)};
}

}  // namespace

ConfigResult ParseBridgeCommandLine(std::span<const std::string_view> words) {
    std::vector<OptionWord> given;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string_view word = words[i];
        if (word.substr(0, 2) != "--") return Wrong(Quoted(word) + ": expected an option");
        word.remove_prefix(2);
        std::optional<std::string_view> value;
        // The first = divides, so "--user=a=b" gives the value "a=b". "--user=" gives an empty
        // value, which still counts as given, so the next word is not taken for it.
        if (const std::size_t equals = word.find('='); equals != std::string_view::npos) {
            value = word.substr(equals + 1);
            word = word.substr(0, equals);
        }
        // Tested before the table is searched, so the user learns the reason instead of reading
        // "unknown option". The message does not repeat the value.
        if (word == "password")
            return Wrong(
                "--password is not taken: a password on the command line shows in the "
                "process list; use --password-file");
        const OptionShape* shape = FindOption(word);
        if (!shape) return Wrong("unknown option --" + std::string(word));
        if (shape->argument && !value) {
            if (i + 1 >= words.size())
                return Wrong("--" + std::string(word) + " needs " + shape->argument);
            // The next word is taken whatever it starts with, which lets "--location -33.9,151.2"
            // through. The ++i keeps it from being read as an option itself.
            value = words[++i];
        }
        if (!shape->argument && value) return Wrong("--" + std::string(word) + " takes no value");
        given.push_back({shape, value});
    }

    BridgeConfig config;
    for (const OptionWord& w : given) {
        if (std::string_view(w.shape->name) != "config") continue;
        const std::string path(*w.value);
        std::string text;
        if (const std::string error = ReadTextFile(path, text); !error.empty()) return Wrong(error);
        // The config passes through each file in turn, so a later file overrides the settings of
        // an earlier one and keeps the rest.
        ConfigResult read = ReadConfigText(text, path, std::move(config));
        if (!read.config) return read;
        config = std::move(*read.config);
    }
    for (const OptionWord& w : given) {
        const std::string_view name = w.shape->name;
        std::string error;
        if (name == "config") continue;
        if (name == "verbose") {
            config.verbose = true;
        } else if (name == "help") {
            // Only noted here, for the caller to act on. The parse goes on, so a wrong option or
            // an unreadable config file is reported as an error even beside --help.
            config.help = true;
        } else if (name == "version") {
            config.version = true;
        } else if (name == "unit") {
            const auto unit = ParseUnitOption(*w.value, error);
            if (!unit) return Wrong("--unit " + error);
            // Replaces a unit of the same address from a file or from an earlier --unit, kind and
            // name together.
            PutUnit(config.units, *unit);
        } else if (!SetValue(config, name, *w.value, error)) {
            return Wrong("--" + std::string(name) + " " + error);
        }
    }
    return {std::move(config), ""};
}

std::string BridgeHelpText() {
    std::string text = std::string(BridgeUsageLine) +
                       "\n\nBridges the CP290's units to an MQTT broker, with Home Assistant "
                       "discovery.\n\nOptions:\n";
    for (const OptionShape& shape : Options()) {
        std::string left = "  --" + std::string(shape.name);
        if (shape.argument) left += " " + std::string(shape.argument);
        // Summaries start at column 34. "  --unit ADDRESS:KIND[:NAME]" has 28 characters and gets
        // 6 blanks; an entry of more than 32 would push its own summary right, but keep two blanks
        // before it.
        left.resize(std::max<std::size_t>(left.size() + 2, 34), ' ');
        text += left + shape.summary + "\n";
    }
    return text +
           "\nTopics under the prefix: A1/set (ON, OFF), A1/brightness/set, house/A/set (ON, "
           "OFF),\nclock/set, schedule/text/set, schedule/file/set, sun/update; A1/state, "
           "A1/brightness, "
           "status.\nSee mivra-mqtt(1).\n";
}
