// Byte-level vocabulary of the CP290 serial protocol: house codes, unit bits,
// day bits, command numbers and checksums.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace cp290sim {

enum class Command : std::uint8_t {
    SetBaseHouse = 0,
    Direct = 1,
    SetClock = 2,
    TimerEvent = 3,
    RequestClock = 4,
    RequestEvents = 5,
};

// Function codes in the low nibble of a direct command's first byte.
inline constexpr std::uint8_t kFunctionOn = 2;
inline constexpr std::uint8_t kFunctionOff = 3;
inline constexpr std::uint8_t kFunctionDim = 5;

inline constexpr std::uint8_t kSync = 0xFF;
inline constexpr std::size_t kEventSlots = 128;
inline constexpr std::size_t kEventBytes = 8;

// The unit encodes house letters in the high nibble in a scrambled order.
std::optional<std::uint8_t> houseByteForLetter(char letter);
char houseLetterForByte(std::uint8_t houseByte);

// Units 1-8 live in one byte and 9-16 in another; the lowest unit is the top bit.
// Returns the bit for `unit` (1..16) within its byte.
std::uint8_t unitBit(int unit);

// Day bits: Monday 0x01 up to Sunday 0x40.
inline constexpr std::uint8_t kMonday = 0x01;
inline constexpr std::uint8_t kSunday = 0x40;

std::uint8_t checksum(std::span<const std::uint8_t> bytes);

}  // namespace cp290sim
