/*
 * Converts a picture to 8-bit gray, directly from 16-bit gray and 32-bit colour and by way of
 * 32-bit colour from other formats; one already in that format is returned as it is.
 */
#include "platform/image/GrayConversion.h"

namespace qrvn::platform {

QImage toGrayscale8(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        return image;
    case QImage::Format_Grayscale16:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return image.convertToFormat(QImage::Format_Grayscale8);
    default:
        break;
    }
    const QImage rgb32 = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                       : QImage::Format_RGB32);
    // A failed first conversion, or a null input, ends as a null image.
    return rgb32.isNull() ? QImage() : rgb32.convertToFormat(QImage::Format_Grayscale8);
}

}  // namespace qrvn::platform
