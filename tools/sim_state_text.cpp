/*
 * Converts a SimState to lines of text and back. Each line starts with a key that decides how
 * parseLine reads the rest, and each parsed line updates the state being built. The writer and the
 * parser have to change together, since the parser rejects unknown keys.
 */
#include "sim_state_text.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace cp290sim {
namespace {

[[noreturn]] void malformed(const std::string& line) {
    throw std::runtime_error("malformed state line: \"" + line + "\"");
}

// Each pass reads two digits at offset 2 * i, so "0123456789abcdef" gives 0x01, 0x23 and so on up
// to 0xef. The length check beforehand keeps all eight offsets inside the string.
EventBytes parseEventHex(const std::string& hex, const std::string& line) {
    if (hex.size() != 16) malformed(line);
    EventBytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned value = 0;
        if (std::sscanf(hex.c_str() + 2 * i, "%2x", &value) != 1) malformed(line);
        bytes[i] = static_cast<std::uint8_t>(value);
    }
    return bytes;
}

void parseLine(const std::string& line, SimState& state) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "clock-set") {
        int flag = -1;
        if (!(in >> flag) || (flag != 0 && flag != 1)) malformed(line);
        state.clockSet = flag == 1;
    } else if (key == "base-house") {
        if (!(in >> state.baseHouse)) malformed(line);
    } else if (key == "clock") {
        unsigned day = 0;
        // This scans the whole line, as the format includes the key. Hour and minute are decimal,
        // so "08" is 8, while the day is hexadecimal.
        if (std::sscanf(line.c_str(), "clock %d:%d %x", &state.clock.hour, &state.clock.minute,
                        &day) != 3) {
            malformed(line);
        }
        state.clock.day = static_cast<std::uint8_t>(day);
    } else if (key == "module") {
        ModuleAddress address;
        std::string onOff, levelWord;
        ModuleState module;
        // The house takes a single character and the unit the digits after it, so "A12" splits
        // into 'A' and 12 without a separator.
        if (!(in >> address.house >> address.unit >> onOff >> levelWord >> module.level) ||
            (onOff != "on" && onOff != "off") || levelWord != "level") {
            malformed(line);
        }
        module.on = onOff == "on";
        // A later line for the same module replaces the earlier one; events behave the same way by
        // slot.
        state.modules[address] = module;
    } else if (key == "event") {
        int slot = -1;
        std::string hex;
        if (!(in >> slot >> hex)) malformed(line);
        state.events[slot] = parseEventHex(hex, line);
    } else if (!key.empty()) {
        // Blank lines have an empty key and never get here.
        malformed(line);
    }
}

}  // namespace

std::string formatState(const SimState& state) {
    std::string out;
    char line[96];
    std::snprintf(line, sizeof line, "clock-set %d\nbase-house %c\nclock %02d:%02d %02x\n",
                  state.clockSet ? 1 : 0, state.baseHouse, state.clock.hour, state.clock.minute,
                  state.clock.day);
    out += line;
    // The map iterates in order of house, then unit, so equal states produce identical text.
    for (const auto& [address, module] : state.modules) {
        std::snprintf(line, sizeof line, "module %c%d %s level %d\n", address.house, address.unit,
                      module.on ? "on" : "off", module.level);
        out += line;
    }
    for (const auto& [slot, bytes] : state.events) {
        out += "event " + std::to_string(slot) + " ";
        for (std::uint8_t b : bytes) {
            // Padding to two digits keeps an event at the 16 characters parseEventHex insists on.
            std::snprintf(line, sizeof line, "%02x", b);
            out += line;
        }
        out += "\n";
    }
    return out;
}

// Facts without a line keep their SimState defaults, so empty text yields a default state.
SimState parseState(std::string_view text) {
    SimState state;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) parseLine(line, state);
    return state;
}

}  // namespace cp290sim
