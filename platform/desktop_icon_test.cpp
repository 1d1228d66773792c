// The desktop icon written from the program's own XPM picture.
#include "platform/desktop_icon.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace {

// Compares the PNG with the XPM it was made from, not with a stored image, so the drawing may
// change as long as it stays 32 x 32 with a transparent corner.
TEST(DesktopIconTest, IconIsTheSourceScaledInSquaresWithItsTransparency) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string out = folder.filePath("mivra.png").toStdString();
    ASSERT_EQ(WriteDesktopIcon(MIVRA_ICON_XPM, 128, out), "");

    const QImage source(MIVRA_ICON_XPM, "XPM");
    const QImage icon(QString::fromStdString(out), "PNG");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(128, 128));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);  // the corner is "None"
    // Every pixel of the picture becomes a 4 x 4 block of the same colour.
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            for (auto [dx, dy] : {std::pair{0, 0}, {3, 0}, {0, 3}, {3, 3}}) {
                // Only the four corners of each block are read: source pixel (5, 2) is checked at
                // (20, 8), (23, 8), (20, 11) and (23, 11).
                const QRgb want = source.pixel(x, y);
                const QRgb got = icon.pixel(x * 4 + dx, y * 4 + dy);
                ASSERT_EQ(qAlpha(got), qAlpha(want)) << x << "," << y;
                // Where the picture is transparent only the alpha has to agree, as the colour
                // beneath is not seen.
                if (qAlpha(want) == 255) {
                    ASSERT_EQ(got, want) << x << "," << y;
                }
            }
}

TEST(DesktopIconTest, BadSizesAndPicturesAreRefusedWithoutAFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string out = folder.filePath("mivra.png").toStdString();
    // One and a half times the picture's width, so not a whole multiple.
    EXPECT_NE(WriteDesktopIcon(MIVRA_ICON_XPM, 48, out), "");
    EXPECT_NE(WriteDesktopIcon(MIVRA_ICON_XPM, 0, out), "");
    EXPECT_NE(WriteDesktopIcon(folder.filePath("none.xpm").toStdString(), 64, out), "");
    // Covers the three refusals above, which were all given this same path.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out)));
    // Picture and size are both good here (64 is twice 32), so this call gets as far as saving and
    // fails because the folder does not exist.
    EXPECT_NE(WriteDesktopIcon(MIVRA_ICON_XPM, 64, folder.filePath("no/such/x.png").toStdString()),
              "");
}

}  // namespace
