/*
 * Writes each byte as two lowercase digits, high half first, with spaces only between bytes; empty
 * input gives an empty string.
 */
#include "hex_bytes.h"

namespace cp290sim {

std::string hexBytes(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

}  // namespace cp290sim
