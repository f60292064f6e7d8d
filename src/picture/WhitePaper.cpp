#include "picture/WhitePaper.h"

#include "picture/ImageScaler.h"

#include <QRgba64>

namespace qrvn {

namespace {

bool opaqueRows(const QImage& image, int bytesPerPixel, int alphaOffset, auto isOpaque)
{
    for (int y = 0; y < image.height(); ++y) {
        const uchar* pixel = image.constScanLine(y) + alphaOffset;
        for (int x = 0; x < image.width(); ++x, pixel += bytesPerPixel) {
            if (!isOpaque(pixel))
                return false;
        }
    }
    return true;
}

// True when no pixel lets the paper show through. Scans the alpha of the common formats in
// place; the rare others are looked at in 32-bit ARGB.
bool isOpaque(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return opaqueRows(image, 4, 0, [](const uchar* p) {
            return qAlpha(*reinterpret_cast<const QRgb*>(p)) == 0xff;
        });
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return opaqueRows(image, 4, 3, [](const uchar* a) { return *a == 0xff; });
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return opaqueRows(image, 8, 0, [](const uchar* p) {
            return reinterpret_cast<const QRgba64*>(p)->isOpaque();
        });
    default: {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        return !argb.isNull() && isOpaque(argb);
    }
    }
}

}  // namespace

QImage onWhitePaper(const QImage& page)
{
    if (!page.hasAlphaChannel() || isOpaque(page))
        return page;
    // Source over white: each channel gains the paper the pixel leaves uncovered.
    if (isDeepFormat(page.format())) {
        // Qt 6.4 squares the alpha when it premultiplies 64-bit pixels, so straight alpha is
        // composed here as it stands.
        const bool premultiplied = page.format() == QImage::Format_RGBA64_Premultiplied;
        QImage paper = page.convertToFormat(premultiplied ? QImage::Format_RGBA64_Premultiplied
                                                          : QImage::Format_RGBA64);
        if (paper.isNull())
            return {};
        for (int y = 0; y < paper.height(); ++y) {
            auto* pixel = reinterpret_cast<QRgba64*>(paper.scanLine(y));
            for (int x = 0; x < paper.width(); ++x) {
                const quint32 alpha = pixel[x].alpha();
                const quint32 uncovered = 0xffff - alpha;
                auto channel = [&](quint32 value) {
                    return quint16(premultiplied
                                       ? value + uncovered
                                       : (value * alpha + 0xffff * uncovered + 0x7fff) / 0xffff);
                };
                pixel[x] = qRgba64(channel(pixel[x].red()), channel(pixel[x].green()),
                                   channel(pixel[x].blue()), 0xffff);
            }
        }
        paper.reinterpretAsFormat(QImage::Format_RGBX64);
        return paper;
    }
    // Premultiplied, the paper adds max - alpha to each channel.
    QImage paper = page.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (paper.isNull())
        return {};
    for (int y = 0; y < paper.height(); ++y) {
        auto* pixel = reinterpret_cast<QRgb*>(paper.scanLine(y));
        for (int x = 0; x < paper.width(); ++x) {
            const int uncovered = 0xff - qAlpha(pixel[x]);
            pixel[x] = qRgb(qRed(pixel[x]) + uncovered, qGreen(pixel[x]) + uncovered,
                            qBlue(pixel[x]) + uncovered);
        }
    }
    paper.reinterpretAsFormat(QImage::Format_RGB32);
    return paper;
}

}  // namespace qrvn
