/*
 * Parses unit addresses and dim levels strictly, returning nothing for a word that is not wholly
 * in the expected form.
 */
#include "link/unit_address.h"

#include <cctype>

std::optional<UnitAddress> ParseUnit(std::string_view word) {
    if (word.size() < 2 || word.size() > 3) return std::nullopt;
    const char house = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    if (house < 'A' || house > 'P') return std::nullopt;
    int unit = 0;
    for (char c : word.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        unit = unit * 10 + (c - '0');
    }
    // A leading zero is refused here, since "A01" would otherwise pass as unit 1.
    if (word[1] == '0' || unit < 1 || unit > 16) return std::nullopt;
    return UnitAddress{house, unit};
}

std::optional<int> ParseLevel(std::string_view word) {
    // "05" is refused but "0" passes; two digits at most also keep the sum below 100.
    if (word.empty() || word.size() > 2 || (word.size() == 2 && word[0] == '0'))
        return std::nullopt;
    int level = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        level = level * 10 + (c - '0');
    }
    if (level > 10) return std::nullopt;
    return level;
}
