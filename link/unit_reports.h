// The reports the controller sends of its own whenever it has switched
// something on the powerline: a button pressed on its console, a timer event
// carried out, or a direct command. Each is 12 bytes: six 0xFF, the status
// byte, the house code with the function in the low nibble, the unit bits of
// units 9..16 and of units 1..8, the base house code, and the sum of those four
// bytes. The report names no dim level.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/encodings.h"
#include "link/reply_shape.h"

struct UnitReport {
    std::chrono::system_clock::time_point when;
    Byte status = 0;         // 1 once the controller's clock was set
    char house = '?';        // 'A'..'P'
    std::vector<int> units;  // in order, 1..16; empty when none was named
    Byte function = 0;       // FunctionOn, FunctionOff, FunctionDim or another code
    char baseHouse = '?';
};

// One report from its 12 bytes; nothing when they are not one.
std::optional<UnitReport> DecodeUnitReport(std::span<const Byte> bytes,
                                           std::chrono::system_clock::time_point when);

// "2026-12-16 17:05:09 House code A Unit 3 On", in the local time.
std::string ReportLine(const UnitReport& report);
// {"time":"2026-12-16T17:05:09+01:00","house":"A","units":[3],"function":"On",...}
std::string ReportJson(const UnitReport& report);
