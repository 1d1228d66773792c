// Snapshot of everything the simulated controller remembers; written to the
// state file so tests can check what the program under test did to the unit.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>

#include "cp290_clock.h"

namespace cp290sim {

struct ModuleAddress {
    char house = 'A';
    int unit = 1;  // 1..16
    auto operator<=>(const ModuleAddress&) const = default;
};

struct ModuleState {
    bool on = false;
    int level = 0;  // 0 brightest .. 15 dimmest
    bool operator==(const ModuleState&) const = default;
};

using EventBytes = std::array<std::uint8_t, 8>;

struct SimState {
    bool clockSet = false;
    char baseHouse = 'A';
    ClockReading clock;
    std::map<ModuleAddress, ModuleState> modules;  // only modules ever addressed
    std::map<int, EventBytes> events;              // only slots that are set
    bool operator==(const SimState&) const = default;
};

}  // namespace cp290sim
