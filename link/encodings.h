// Byte forms of the values that cross the serial line to the CP290: house
// codes, unit bits, day bits, modes, functions, dim levels and event addresses.
#pragma once

#include <array>
#include <cstdint>
#include <span>

using Byte = std::uint8_t;

// House code of each letter A..P, in the high nibble.
inline constexpr std::array<Byte, 16> HouseCodeTable = {
    0x60, 0xE0, 0x20, 0xA0, 0x10, 0x90, 0x50, 0xD0, 0x70, 0xF0, 0x30, 0xB0, 0x00, 0x80, 0x40, 0xC0};

// Reports look a byte up here: position 0 is "not set" (0xFF), positions 1..16
// the codes of A..P, and position k reads as the character 0x40 + k.
inline constexpr std::array<Byte, 17> ReverseHouseTable = {0xFF, 0x60, 0xE0, 0x20, 0xA0, 0x10,
                                                           0x90, 0x50, 0xD0, 0x70, 0xF0, 0x30,
                                                           0xB0, 0x00, 0x80, 0x40, 0xC0};

// Day bits.
inline constexpr Byte DayMonday = 0x01;
inline constexpr Byte DayTuesday = 0x02;
inline constexpr Byte DayWednesday = 0x04;
inline constexpr Byte DayThursday = 0x08;
inline constexpr Byte DayFriday = 0x10;
inline constexpr Byte DaySaturday = 0x20;
inline constexpr Byte DaySunday = 0x40;
inline constexpr Byte DayEveryday = 0x7F;

// Day bit of each calendar weekday, Sunday (0) first.
inline constexpr std::array<Byte, 7> WeekdayBitsTable = {
    DaySunday, DayMonday, DayTuesday, DayWednesday, DayThursday, DayFriday, DaySaturday};

// Mode byte of a timer event.
inline constexpr Byte ModeNormal = 0x08;
inline constexpr Byte ModeSecurity = 0x09;
inline constexpr Byte ModeToday = 0x04;
inline constexpr Byte ModeTomorrow = 0x02;
inline constexpr Byte ModeCleared = 0x00;

// Function codes, the low nibble of the level-and-function byte.
inline constexpr Byte FunctionOn = 2;
inline constexpr Byte FunctionOff = 3;
inline constexpr Byte FunctionDim = 5;

// Controller command codes, the byte after the sync run.
inline constexpr Byte CommandSetBaseHouse = 0;
inline constexpr Byte CommandDirect = 1;
inline constexpr Byte CommandSetClock = 2;
inline constexpr Byte CommandSetEvent = 3;
inline constexpr Byte CommandQueryClock = 4;
inline constexpr Byte CommandQueryEvents = 5;

struct UnitPair {
    Byte unitsLow;   // units 1..8, unit 1 in bit 7
    Byte unitsHigh;  // units 9..16, unit 9 in bit 7
    bool operator==(const UnitPair&) const = default;
};

struct AddressPair {
    Byte addressLow;
    Byte addressHigh;
    bool operator==(const AddressPair&) const = default;
};

// Letter 'A'..'P' to its code byte.
constexpr Byte HouseCode(char letter) {
    return HouseCodeTable[static_cast<unsigned>(letter - 'A') & 0x0F];
}

// '@' for 0xFF, 'A'..'P' for the sixteen codes; fallback for any other byte.
constexpr char HouseLetter(Byte code, char fallback) {
    for (unsigned k = 0; k < ReverseHouseTable.size(); ++k)
        if (ReverseHouseTable[k] == code) return static_cast<char>(0x40 + k);
    return fallback;
}

constexpr UnitPair UnitBytes(int unit) {
    constexpr std::array<Byte, 9> bits = {0x00, 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    if (unit < 0 || unit > 16) return {0, 0};
    if (unit <= 8) return {bits[static_cast<unsigned>(unit)], 0};
    return {0, bits[static_cast<unsigned>(unit - 8)]};
}

// The unit a record names; a single bit in unitsHigh wins, 0 when none is single.
constexpr int UnitFromBytes(Byte unitsLow, Byte unitsHigh) {
    int unit = 0;
    for (int u = 1; u <= 8; ++u)
        if (unitsLow == (0x80 >> (u - 1))) unit = u;
    for (int u = 9; u <= 16; ++u)
        if (unitsHigh == (0x80 >> (u - 9))) unit = u;
    return unit;
}

constexpr Byte WeekdayBits(int weekday) {
    return WeekdayBitsTable[static_cast<unsigned>(weekday) % 7];
}

// Slider positions 0 (dim end) .. 10 (bright end) and levels 15 (dimmest) .. 0.
constexpr int LevelFromSlider(int position) {
    return static_cast<int>(15.0 - static_cast<double>(static_cast<long>(position * 1.5)));
}
constexpr int SliderFromLevel(int level) {
    return static_cast<int>(10.0 - static_cast<double>(static_cast<long>(level / 1.5)));
}
// The level shifted into the high nibble, as requests and frames carry it.
constexpr Byte LevelByteFromSlider(int position) {
    return static_cast<Byte>((LevelFromSlider(position) << 4) & 0xFF);
}

constexpr AddressPair EventAddress(int eventNumber) {
    const Byte high = eventNumber > 95 ? 3 : eventNumber > 63 ? 2 : eventNumber > 31 ? 1 : 0;
    return {static_cast<Byte>((eventNumber * 8) & 0xFF), high};
}

constexpr Byte Checksum(std::span<const Byte> bytes) {
    Byte sum = 0;
    for (Byte b : bytes) sum = static_cast<Byte>(sum + b);
    return sum;
}
