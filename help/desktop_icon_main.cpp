// mivra-desktop-icon SIZE FILE: writes icon 1 as a SIZE x SIZE PNG (a whole
// multiple of 32) for the desktop's icon theme. Runs at build time.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "help/png_file.h"
#include "help/xpm_image.h"
#include "resources/resources.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mivra-desktop-icon SIZE FILE\n");
        return 2;
    }
    const std::string_view sizeText = argv[1];
    int size = 0;
    const auto [end, error] =
        std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    // Decoded before SIZE is judged, because the icon's width is the divisor in that check and the
    // number named in its message.
    const auto image = DecodeXpm(MivraResources().icon.xpm);
    if (!image) {
        std::fprintf(stderr, "mivra-desktop-icon: icon 1 is not a picture\n");
        return 1;
    }
    // The end test refuses trailing characters, as in "64x", which from_chars alone would take as
    // 64. With a width of 32, 48 leaves 16 and is refused, while 64 gives a scale of 2.
    if (error != std::errc{} || end != sizeText.data() + sizeText.size() || size <= 0 ||
        size % image->width != 0 || image->width != image->height) {
        std::fprintf(stderr, "mivra-desktop-icon: SIZE must be a whole multiple of %d\n",
                     image->width);
        return 2;
    }
    const auto png = EncodePng(ScaleImage(*image, size / image->width));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Closing flushes what is still buffered, so a write that fails only then is caught by the
    // test below.
    out.close();
    if (!out) {
        std::fprintf(stderr, "mivra-desktop-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
