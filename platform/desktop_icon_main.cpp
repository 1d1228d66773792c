// mivra-desktop-icon XPM SIZE FILE: writes the XPM picture as a SIZE x SIZE PNG
// for the desktop's icon theme. Runs at build time.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/desktop_icon.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: mivra-desktop-icon XPM SIZE FILE\n");
        return 2;
    }
    const std::string_view sizeText = argv[2];
    int size = 0;
    const auto [end, error] =
        std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (error != std::errc{} || end != sizeText.data() + sizeText.size()) {
        std::fprintf(stderr, "mivra-desktop-icon: SIZE is not a number: %s\n", argv[2]);
        return 2;
    }
    const std::string failure = WriteDesktopIcon(argv[1], size, argv[3]);
    if (!failure.empty()) {
        std::fprintf(stderr, "mivra-desktop-icon: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
