// The desktop icon: the program's XPM picture written as a PNG file of a given
// size for the desktop's icon theme, at build time.
#pragma once

#include <string>

// Reads the XPM file at xpmPath and writes it to pngPath as a size x size PNG,
// each source pixel a square block (no smoothing: the picture is pixel art).
// Size must be a whole multiple of the picture's width. Returns an empty string
// on success, else what went wrong.
std::string WriteDesktopIcon(const std::string& xpmPath, int size, const std::string& pngPath);
