/*
 * Writes an RGBA image as a complete PNG in memory. EncodePng lays down the signature and passes
 * the header, data and end chunks to PutChunk, which frames each with its length and CRC. The
 * pixel rows are first gathered in one buffer, which StoredZlib splits into uncompressed blocks
 * and closes with an Adler-32 checksum.
 */
#include "help/png_file.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::array<std::uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A stored block gives its length in 16 bits, so this is the most one block can hold.
constexpr std::size_t StoredBlockMax = 65535;
constexpr std::uint8_t ColourTypeRgba = 6;

// Most significant byte first, as PNG fields and the zlib checksum need: 0x01020304 goes out as 01
// 02 03 04.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, std::string_view type,
              std::span<const std::uint8_t> data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    // An offset rather than an iterator, because the inserts below may move the buffer.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data.
    PutU32(out, Crc32(std::span(out).subspan(typeAt)));
}

// A zlib stream of stored blocks.
std::vector<std::uint8_t> StoredZlib(std::span<const std::uint8_t> raw) {
    // The two header bytes read as 0x7801, or 30721, which is 31 times 991; zlib requires a
    // multiple of 31.
    std::vector<std::uint8_t> out = {0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so empty input still gets the final block that a deflate stream
    // must have.
    do {
        const std::size_t n = std::min(StoredBlockMax, raw.size() - at);
        const bool last = at + n == raw.size();
        out.push_back(last ? 1 : 0);
        const auto len = static_cast<std::uint16_t>(n);
        // The format repeats the length with its bits inverted, as a check for the reader.
        const auto nlen = static_cast<std::uint16_t>(~len);
        out.push_back(static_cast<std::uint8_t>(len & 0xFF));
        out.push_back(static_cast<std::uint8_t>(len >> 8));
        out.push_back(static_cast<std::uint8_t>(nlen & 0xFF));
        out.push_back(static_cast<std::uint8_t>(nlen >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    PutU32(out, Adler32(raw));
    return out;
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(std::span<const std::uint8_t> bytes) {
    constexpr std::uint32_t Mod = 65521;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : bytes) {
        // Reducing at every byte keeps both sums below 65521, so they cannot overflow and each
        // fits its 16-bit half of the result.
        a = (a + byte) % Mod;
        b = (b + a) % Mod;
    }
    return (b << 16) | a;
}

std::vector<std::uint8_t> EncodePng(const RgbaImage& image) {
    std::vector<std::uint8_t> out(Signature.begin(), Signature.end());
    std::vector<std::uint8_t> header;
    PutU32(header, static_cast<std::uint32_t>(image.width));
    PutU32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, ColourTypeRgba, 0, 0, 0});  // depth, colour type, methods
    PutChunk(out, "IHDR", header);

    // Each row starts with filter type 0 (none).
    const auto rowBytes = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> raw;
    // For 128 x 128 pixels this is 513 x 128 = 65664 bytes, which StoredZlib splits into blocks of
    // 65535 and 129.
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        const auto row = image.pixels.begin() +
                         static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * rowBytes);
        // The pixels must hold width x height x 4 bytes, as no length is checked here.
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }
    PutChunk(out, "IDAT", StoredZlib(raw));
    PutChunk(out, "IEND", {});
    return out;
}
