// A minimal PNG writer for the desktop icon: 8-bit RGBA, no interlace, the
// image data in stored (uncompressed) deflate blocks, so no compression library
// is needed. An icon of 128 x 128 pixels makes a 64 KiB file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "help/xpm_image.h"

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);
std::uint32_t Adler32(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> EncodePng(const RgbaImage& image);
