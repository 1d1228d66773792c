/*
 * Converts between the letters and unit numbers people use and the bytes on the wire, and sums
 * bytes for checksums. One table serves both house directions, so encoding and decoding stay in
 * step.
 */
#include "cp290_codes.h"

#include <array>
#include <cctype>

namespace cp290sim {
namespace {

// High nibble of the house byte for letters A..P.
constexpr std::array<std::uint8_t, 16> kHouseNibbles = {0x6, 0xE, 0x2, 0xA, 0x1, 0x9, 0x5, 0xD,
                                                        0x7, 0xF, 0x3, 0xB, 0x0, 0x8, 0x4, 0xC};

}  // namespace

std::optional<std::uint8_t> houseByteForLetter(char letter) {
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    if (upper < 'A' || upper > 'P') return std::nullopt;
    // 'g' becomes 'G', index 6, nibble 0x5, so the byte is 0x50.
    return static_cast<std::uint8_t>(kHouseNibbles[static_cast<std::size_t>(upper - 'A')] << 4);
}

char houseLetterForByte(std::uint8_t houseByte) {
    const std::uint8_t nibble = static_cast<std::uint8_t>(houseByte >> 4);
    for (std::size_t i = 0; i < kHouseNibbles.size(); ++i) {
        if (kHouseNibbles[i] == nibble) return static_cast<char>('A' + i);
    }
    return '?';  // unreachable: the table covers all 16 nibbles
}

std::uint8_t unitBit(int unit) {
    // Zero matches no mask, so an out-of-range unit selects nothing.
    if (unit < 1 || unit > 16) return 0;
    // Units 1 and 9 both give 0x80; the caller picks the byte.
    return static_cast<std::uint8_t>(0x80u >> ((unit - 1) % 8));
}

std::uint8_t checksum(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (std::uint8_t b : bytes) sum += b;
    return static_cast<std::uint8_t>(sum & 0xFFu);
}

}  // namespace cp290sim
