// A module's address as people write it ("A1" .. "P16") and a dim position as
// a number, read the same way by mivractl's command line and the bridge's
// topics and settings.
#pragma once

#include <optional>
#include <string_view>

struct UnitAddress {
    char house = 'A';  // 'A'..'P'
    int unit = 1;      // 1..16
    bool operator==(const UnitAddress&) const = default;
};

// "A1" .. "P16", letters in either case.
std::optional<UnitAddress> ParseUnit(std::string_view word);
// "0" .. "10".
std::optional<int> ParseLevel(std::string_view word);
