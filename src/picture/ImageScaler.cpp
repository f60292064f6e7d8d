/*
 * Resizes images through a working format chosen by channel depth and alpha, then converts the
 * result back where that suits the source. The two format tests serve both as public queries and
 * as the decisions inside scaleSmooth: depth picks the working format, and grayness picks the
 * output.
 */
#include "picture/ImageScaler.h"

namespace qrvn {

bool isDeepFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Grayscale16:
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return true;
    default:
        return false;
    }
}

namespace {

// Formats whose colours survive the trip through the scaler's working format unchanged
// (8 bits or more per channel), so the result may be turned back into them.
bool keepsFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool isGrayFormat(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return true;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8: {
        // For indexed formats the palette decides, including entries no pixel uses; one coloured
        // or not fully opaque entry makes the whole image count as not gray.
        const QList<QRgb> table = image.colorTable();
        for (QRgb c : table) {
            if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c) || qAlpha(c) != 255)
                return false;
        }
        // An empty palette would pass the loop unchecked, so it is reported as not gray.
        return !table.isEmpty();
    }
    default:
        return false;
    }
}

QImage scaleSmooth(const QImage& source, int width, int height)
{
    if (source.isNull() || width < 1 || height < 1)
        return {};
    if (source.width() == width && source.height() == height)
        return source;

    // Qt's smooth scaler filters by area only on these working formats; on the others
    // (1-bit above all) it samples and aliases.
    const QImage::Format from = source.format();
    const bool deep = isDeepFormat(from);
    const bool alpha = source.hasAlphaChannel();
    // Premultiplied alpha keeps the colour of transparent pixels from bleeding into visible edges
    // when neighbours are averaged. Deep sources take the 64-bit formats so that their extra
    // precision is not cut to 8 bits before filtering.
    const QImage::Format work =
        deep ? (alpha ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBX64)
             : (alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const QImage working = from == work ? source : source.convertToFormat(work);
    if (working.isNull())
        return {};
    QImage scaled = working.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return {};

    // The test looks at the source because the scaled image is already in a colour format. A 1-bit
    // scan therefore goes through RGB32 and ends as Grayscale8, which can hold the intermediate
    // levels that smoothing creates.
    if (isGrayFormat(source))
        return scaled.convertToFormat(deep ? QImage::Format_Grayscale16
                                           : QImage::Format_Grayscale8);
    // Formats outside the list stay in the working format: a coloured Indexed8 image without alpha
    // returns as RGB32, and an RGB30 one as RGBX64.
    if (keepsFormat(from) && from != work)
        return scaled.convertToFormat(from);
    return scaled;
}

}  // namespace qrvn
