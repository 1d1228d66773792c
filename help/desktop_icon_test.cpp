// The desktop icon: icon 1 decoded from its XPM lines and written as PNG.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "help/png_file.h"
#include "help/xpm_image.h"
#include "resources/resources.h"

namespace {

// Pixels lie row after row, four bytes each, with alpha last: in a picture 3 wide, (1, 1) is pixel
// 4 and starts at byte 16. The caller keeps x and y inside the picture, as nothing here checks
// them.
std::array<std::uint8_t, 4> PixelAt(const RgbaImage& image, int x, int y) {
    const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                     static_cast<std::size_t>(x)) *
                    4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

// A view, not a copy: the text must outlive the span, as the literals passed here do.
std::span<const std::uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(DesktopIconTest, IconOneDecodesWithItsTransparentBackground) {
    const auto image = DecodeXpm(MivraResources().icon.xpm);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 32);
    EXPECT_EQ(image->height, 32);
    EXPECT_EQ(image->pixels.size(), 32u * 32u * 4u);
    EXPECT_EQ(PixelAt(*image, 0, 0)[3], 0);  // the corner is "None"
}

TEST(DesktopIconTest, ColoursKeysAndScaling) {
    // The header gives width 3, height 2, three colours and one character per key. The two colours
    // differ in the case of their hex digits, so both spellings have to decode.
    const char* const xpm[] = {"3 2 3 1", ". c None", "r c #FF0000", "b c #0000ff", ".rb", "bb."};
    const auto image = DecodeXpm(xpm);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(PixelAt(*image, 1, 0), (std::array<std::uint8_t, 4>{0xFF, 0, 0, 0xFF}));
    EXPECT_EQ(PixelAt(*image, 2, 0), (std::array<std::uint8_t, 4>{0, 0, 0xFF, 0xFF}));
    // The last key of "bb." is the transparent one, which shows that the second row is read from
    // its own line.
    EXPECT_EQ(PixelAt(*image, 2, 1)[3], 0);

    const RgbaImage twice = ScaleImage(*image, 2);
    EXPECT_EQ(twice.width, 6);
    EXPECT_EQ(twice.height, 4);
    // At twice the size, source pixel (1, 0) covers columns 2 and 3 of rows 0 and 1; all four
    // copies must match it.
    for (auto [x, y] : {std::pair{2, 0}, {3, 0}, {2, 1}, {3, 1}})
        EXPECT_EQ(PixelAt(twice, x, y), PixelAt(*image, 1, 0)) << x << "," << y;
}

// Each picture breaks one rule: a key missing from the colours, a row of one key where the width
// is 2, a colour that is neither None nor hex, one row where the height is 2, and a header without
// numbers.
TEST(DesktopIconTest, MalformedPicturesAreRefused) {
    const char* const unknownKey[] = {"2 1 1 1", ". c None", ".x"};
    const char* const shortRow[] = {"2 1 1 1", ". c None", "."};
    const char* const badColour[] = {"1 1 1 1", ". c red", "."};
    const char* const missingRows[] = {"1 2 1 1", ". c None", "."};
    const char* const badHeader[] = {"one by one", ". c None", "."};
    for (std::span<const char* const> xpm :
         {std::span<const char* const>(unknownKey), std::span<const char* const>(shortRow),
          std::span<const char* const>(badColour), std::span<const char* const>(missingRows),
          std::span<const char* const>(badHeader)}) {
        EXPECT_FALSE(DecodeXpm(xpm).has_value()) << xpm[0] << " / " << xpm[xpm.size() - 1];
    }
}

// The check values that every CRC-32 and Adler-32 implementation must give.
TEST(DesktopIconTest, ChecksumsGiveTheirKnownValues) {
    EXPECT_EQ(Crc32(Bytes("123456789")), 0xCBF43926u);
    // The same four bytes close the PNG in the last test, so a wrong sum can be told from a wrong
    // chunk.
    EXPECT_EQ(Crc32(Bytes("IEND")), 0xAE426082u);
    EXPECT_EQ(Adler32(Bytes("Wikipedia")), 0x11E60398u);
    // Adler-32 starts its low sum at 1 and its high sum at 0, so empty input gives 1.
    EXPECT_EQ(Adler32(Bytes("")), 1u);
}

TEST(DesktopIconTest, PngHasSignatureHeaderAndStoredData) {
    const auto image = DecodeXpm(MivraResources().icon.xpm);
    ASSERT_TRUE(image.has_value());
    // 128 x 128 makes more than one stored block of 65,535 bytes.
    const auto png = EncodePng(ScaleImage(*image, 4));
    const std::array<std::uint8_t, 16> start = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                                0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // The pixels alone take 65,536 bytes, one more than a stored block holds, and stored data is
    // not compressed, so the file must be larger than that.
    ASSERT_GT(png.size(), 128u * 128u * 4u);
    EXPECT_TRUE(std::equal(start.begin(), start.end(), png.begin()));
    // Width and height 128, depth 8, RGBA.
    EXPECT_EQ(png[16 + 3], 0x80);
    // PNG numbers are big-endian: 128 is 00 00 00 80, so its low byte comes last, at 19 for the
    // width and at 23 for the height.
    EXPECT_EQ(png[20 + 3], 0x80);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    // The file ends with the empty IEND chunk and its CRC.
    const std::array<std::uint8_t, 12> end = {0,   0,   0,    0,    'I',  'E',
                                              'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_TRUE(std::equal(end.begin(), end.end(), png.end() - 12));
}

}  // namespace
