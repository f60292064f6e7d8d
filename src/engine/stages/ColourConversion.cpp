#include "engine/stages/PageStages.h"

#include "picture/ImageScaler.h"

#include <QList>
#include <QRgba64>

namespace qrvn {

namespace {

bool hasColourTable(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return true;
    default:
        return false;
    }
}

template <typename Map> QImage withMappedColourTable(const QImage& image, Map map)
{
    QImage result = image;
    QList<QRgb> table = result.colorTable();
    for (QRgb& c : table)
        c = map(c);
    result.setColorTable(table);
    return result;
}

// The gray version of the page at the page's own depth where it has one: a 1-bit or
// indexed page keeps its pixels and gets a gray palette, a gray page is left as it is, an
// 8-bit colour page stays 32-bit (or its own 8-bit-per-channel layout) with R = G = B, a
// deeper page stays 64-bit. Any alpha channel is dropped.
QImage grayscaled(const QImage& page)
{
    if (hasColourTable(page)) {
        return withMappedColourTable(page, [](QRgb c) {
            const int g = qGray(c);
            return qRgb(g, g, g);
        });
    }
    if (page.format() == QImage::Format_Grayscale8 || page.format() == QImage::Format_Grayscale16)
        return page;

    if (isDeepFormat(page.format())) {
        QImage gray = page.convertToFormat(QImage::Format_RGBX64);
        gray.detach();
        for (int y = 0; y < gray.height(); ++y) {
            auto* row = reinterpret_cast<QRgba64*>(gray.scanLine(y));
            for (int x = 0; x < gray.width(); ++x) {
                const QRgba64 c = row[x];
                const quint16 g = static_cast<quint16>(
                    (quint32(c.red()) * 11 + quint32(c.green()) * 16 + quint32(c.blue()) * 5) / 32);
                row[x] = qRgba64(g, g, g, 0xffff);
            }
        }
        return gray;
    }

    QImage gray = page.convertToFormat(QImage::Format_RGB32);
    gray.detach();
    for (int y = 0; y < gray.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(gray.scanLine(y));
        for (int x = 0; x < gray.width(); ++x) {
            const int g = qGray(row[x]);
            row[x] = qRgb(g, g, g);
        }
    }
    switch (page.format()) {
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGBX8888:
        return gray.convertToFormat(page.format());
    default:
        return gray;
    }
}

// The negative of the page, at its own depth; alpha is kept as it is.
QImage inverted(const QImage& page)
{
    if (hasColourTable(page)) {
        // The palette, not the indexes: inverting indexes is a negative only for a palette
        // that happens to be symmetric.
        return withMappedColourTable(page, [](QRgb c) {
            return qRgba(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c), qAlpha(c));
        });
    }
    QImage result = page;
    result.invertPixels(QImage::InvertRgb);
    return result;
}

}  // namespace

void convertColour(const RunContext& run, PageState& page)
{
    if (page.toosmall || page.image.isNull() || !run.profile.convertsColour)
        return;
    if (run.snapshot.mgrayscale)
        page.image = grayscaled(page.image);
    if (run.snapshot.mcolorinversion)
        page.image = inverted(page.image);
}

}  // namespace qrvn
