/*
 * Loads the picture, checks it and the size, then scales and saves it; the checks come first, so a
 * refusal leaves no file.
 */
#include "platform/desktop_icon.h"

#include <QImage>
#include <QString>

std::string WriteDesktopIcon(const std::string& xpmPath, int size, const std::string& pngPath) {
    const QImage picture(QString::fromStdString(xpmPath), "XPM");
    if (picture.isNull() || picture.width() != picture.height())
        return xpmPath + " is not a square XPM picture";
    // Zero needs its own test, since 0 % width is 0. For a picture 32 wide, 128 passes and 48
    // leaves 16.
    if (size <= 0 || size % picture.width() != 0)
        return "the size must be a whole multiple of " + std::to_string(picture.width());
    const QImage icon = picture.convertToFormat(QImage::Format_ARGB32)
                            .scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!icon.save(QString::fromStdString(pngPath), "PNG")) return "cannot write " + pngPath;
    return {};
}
