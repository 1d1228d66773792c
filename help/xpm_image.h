// A picture in XPM form (as icon 1 is held) turned into RGBA pixels, for the
// desktop icon that the install puts beside the program.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // 4 bytes a pixel, rows top to bottom
};

// Reads an XPM of one or two characters a pixel with colours "None" or
// "#RRGGBB"; nothing when the lines do not make such a picture.
std::optional<RgbaImage> DecodeXpm(std::span<const char* const> lines);

// Each pixel becomes a square of factor x factor pixels.
RgbaImage ScaleImage(const RgbaImage& image, int factor);
