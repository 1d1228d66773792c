/*
 * Turns the text lines of an XPM picture into RGBA bytes and enlarges such pictures. DecodeXpm
 * reads the sizes from the first line, builds a palette from the colour lines through Colour and
 * HexByte, then looks up each pixel key of the rows. Anything malformed on the way gives no image
 * at all, never a partial one.
 */
#include "help/xpm_image.h"

#include <array>
#include <charconv>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Both characters must be hex digits: from_chars may stop early, so "1G" parses as 1 but fails the
// check on the end pointer.
std::optional<std::uint8_t> HexByte(std::string_view two) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(two.data(), two.data() + two.size(), value, 16);
    if (error != std::errc{} || end != two.data() + two.size()) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// "None" becomes fully transparent black; a "#RRGGBB" colour is always opaque.
std::optional<Rgba> Colour(std::string_view spec) {
    if (spec == "None" || spec == "none") return Rgba{0, 0, 0, 0};
    if (spec.size() != 7 || spec[0] != '#') return std::nullopt;
    const auto r = HexByte(spec.substr(1, 2));
    const auto g = HexByte(spec.substr(3, 2));
    const auto b = HexByte(spec.substr(5, 2));
    if (!r || !g || !b) return std::nullopt;
    return Rgba{*r, *g, *b, 0xFF};
}

}  // namespace

std::optional<RgbaImage> DecodeXpm(std::span<const char* const> lines) {
    if (lines.empty() || lines[0] == nullptr) return std::nullopt;
    std::istringstream header(lines[0]);
    int width = 0;
    int height = 0;
    int colours = 0;
    int perPixel = 0;
    if (!(header >> width >> height >> colours >> perPixel)) return std::nullopt;
    // The limits keep the pixel buffer to at most 1024 x 1024 x 4 bytes, or 4 MiB.
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024 || colours <= 0 ||
        perPixel < 1 || perPixel > 2)
        return std::nullopt;
    const auto cpp = static_cast<std::size_t>(perPixel);
    // Checked before any line is indexed below; lines beyond the needed number are ignored.
    if (lines.size() < 1 + static_cast<std::size_t>(colours) + static_cast<std::size_t>(height))
        return std::nullopt;

    // The transparent comparator lets find take a string_view, so no string is built for each
    // pixel.
    std::map<std::string, Rgba, std::less<>> palette;
    for (int i = 0; i < colours; ++i) {
        const char* raw = lines[1 + static_cast<std::size_t>(i)];
        const std::string_view line = raw != nullptr ? raw : "";
        // "<key> c <colour>": the key takes exactly cpp characters, spaces included.
        if (line.size() < cpp + 4 || line.substr(cpp, 3) != " c ") return std::nullopt;
        const auto colour = Colour(line.substr(cpp + 3));
        if (!colour) return std::nullopt;
        // When a key is defined twice, the later colour wins.
        palette[std::string(line.substr(0, cpp))] = *colour;
    }

    RgbaImage image{width, height, {}};
    image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        const char* raw =
            lines[1 + static_cast<std::size_t>(colours) + static_cast<std::size_t>(y)];
        const std::string_view row = raw != nullptr ? raw : "";
        // The exact length keeps every substr below within the row; a null line counts as empty
        // and fails here.
        if (row.size() != static_cast<std::size_t>(width) * cpp) return std::nullopt;
        for (int x = 0; x < width; ++x) {
            auto it = palette.find(row.substr(static_cast<std::size_t>(x) * cpp, cpp));
            if (it == palette.end()) return std::nullopt;
            image.pixels.insert(image.pixels.end(), it->second.begin(), it->second.end());
        }
    }
    return image;
}

RgbaImage ScaleImage(const RgbaImage& image, int factor) {
    if (factor <= 1) return image;
    RgbaImage scaled{image.width * factor, image.height * factor, {}};
    scaled.pixels.reserve(static_cast<std::size_t>(scaled.width) *
                          static_cast<std::size_t>(scaled.height) * 4);
    for (int y = 0; y < scaled.height; ++y) {
        for (int x = 0; x < scaled.width; ++x) {
            // Integer division maps a square of target pixels to one source pixel. With factor 4
            // and a source 32 wide, x = 5, y = 9 reads source pixel (1, 2), at byte (2 x 32 + 1) x
            // 4 = 260.
            const auto at =
                (static_cast<std::size_t>(y / factor) * static_cast<std::size_t>(image.width) +
                 static_cast<std::size_t>(x / factor)) *
                4;
            scaled.pixels.insert(scaled.pixels.end(),
                                 image.pixels.begin() + static_cast<std::ptrdiff_t>(at),
                                 image.pixels.begin() + static_cast<std::ptrdiff_t>(at + 4));
        }
    }
    return scaled;
}
