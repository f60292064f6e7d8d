/*
 * Decides whether a picture or a rendered PDF page holds colour by looking for one pixel with
 * unequal channels. PDFisColor() renders the page and hands the image to isColourImage(), which
 * picks a scan by pixel format: direct scans for the common layouts, a palette scan, and
 * conversion in bands for the rest. The scans stop at the first tinted pixel, so a gray picture
 * costs the most time.
 */
#include "pdf/pages/PdfPageColour.h"

#include <QRgba64>

#include <array>

namespace qrvn {

namespace {

// Premultiplied pixels can be tested as stored, since scaling by alpha keeps equal channels equal.
bool isTint(QRgb pixel)
{
    return qAlpha(pixel) != 0 && (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel));
}

bool isTint(QRgba64 pixel)
{
    return pixel.alpha() != 0 && (pixel.red() != pixel.green() || pixel.green() != pixel.blue());
}

bool hasTintedRow32(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (isTint(row[x]))
                return true;
    }
    return false;
}

bool hasTintedRow64(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (isTint(row[x]))
                return true;
    }
    return false;
}

// Only inequality matters, not which byte is red, so RGB888 and BGR888 share this scan. There is
// no alpha to consider.
bool hasTintedRow24(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x, row += 3)
            if (row[0] != row[1] || row[1] != row[2])
                return true;
    }
    return false;
}

// Palette pictures: a pixel is colour when its palette entry is.
bool hasTintedIndex(const QImage& image)
{
    const QList<QRgb> palette = image.colorTable();
    // One flag per possible index; entries beyond the palette stay false and count as not
    // coloured.
    std::array<bool, 256> tinted{};
    bool any = false;
    for (int i = 0; i < palette.size() && i < 256; ++i)
        any |= tinted[size_t(i)] = isTint(palette[i]);
    // A palette of grays answers at once, without reading a pixel.
    if (!any)
        return false;
    for (int y = 0; y < image.height(); ++y) {
        if (image.format() == QImage::Format_Indexed8) {
            const uchar* row = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                if (tinted[row[x]])
                    return true;
        } else {
            // In the 1-bit formats a byte holds eight pixels in an order that depends on the
            // format; pixelIndex() takes care of both.
            for (int x = 0; x < image.width(); ++x)
                if (tinted[size_t(image.pixelIndex(x, y))])
                    return true;
        }
    }
    return false;
}

// Any other format: converted band by band, so a large picture is never copied whole.
bool hasTintedConverted(const QImage& image)
{
    // More than 8 bits a channel must stay so, or a difference in the low bits would vanish in the
    // conversion. The 10-bit RGB formats are only 32 bits deep, hence the second test.
    const bool deep = image.depth() > 32 || image.pixelFormat().redSize() > 8;
    const QImage::Format target = deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32;
    constexpr int kBand = 256;
    for (int y = 0; y < image.height(); y += kBand) {
        // The last band is cut to what is left: 600 rows give bands of 256, 256 and 88.
        const QImage band = image.copy(0, y, image.width(), std::min(kBand, image.height() - y))
                                .convertToFormat(target);
        if (deep ? hasTintedRow64(band) : hasTintedRow32(band))
            return true;
    }
    return false;
}

}  // namespace

PageColour PDFisColor(const platform::PdfDocument& document, int pageIndex)
{
    PageColour result;
    const QImage page = document.render(pageIndex, 72.0, {}, &result.error);
    // On an error `colour` keeps its default of false, which says nothing about the page.
    if (result.ok())
        result.colour = isColourImage(page);
    return result;
}

bool isColourImage(const QImage& picture)
{
    // The formats answered at once have no colour channels or, if invalid, no pixels.
    switch (picture.format()) {
    case QImage::Format_Invalid:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Alpha8:
        return false;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return hasTintedIndex(picture);
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return hasTintedRow32(picture);
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return hasTintedRow64(picture);
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
        return hasTintedRow24(picture);
    default:
        return hasTintedConverted(picture);
    }
}

}  // namespace qrvn
