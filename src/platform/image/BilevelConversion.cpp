/*
 * Packs rows of pixels into bits, eight to a byte, by adding three table entries per pixel and
 * comparing the sum with one threshold. The tables are built on first use and shared by the three
 * row functions, each of which first looks for a group of eight pixels that is plainly paper and
 * skips the sums for it. thresholdToMono() runs the 32-bit row function over a whole picture.
 */
#include "platform/image/BilevelConversion.h"

#include "platform/image/PaperComposite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qrvn::platform {

namespace {

// Luminance contributions in fixed point (sum of the three at most 2^24).
struct Tables
{
    quint32 r[256], g[256], b[256];
    quint32 threshold;
};

const Tables& luminanceTables()
{
    static const Tables tables = [] {
        Tables t{};
        auto linear = [](int v) {
            const double c = v / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        const double scale = double(1 << 24) - 1.0;
        for (int v = 0; v < 256; ++v) {
            t.r[v] = quint32(0.2126 * linear(v) * scale);
            t.g[v] = quint32(0.7152 * linear(v) * scale);
            t.b[v] = quint32(0.0722 * linear(v) * scale);
        }
        // Each entry is cut to a whole number, so the sum for gray 128 can fall up to 2 short;
        // taking 2 off keeps 128 white, while 127 (0.2122 against 0.2159 of full light) stays
        // black. Pure red weighs 0.2126 and is black too; pure green, 0.7152, is white.
        t.threshold = quint32(linear(128) * scale) - 2;
        return t;
    }();
    return tables;
}

}  // namespace

void thresholdRgbRow(const QRgb* pixels, int width, unsigned char* out)
{
    const Tables& tables = luminanceTables();
    constexpr QRgb White = 0xFFFFFFFFu;
    // `out` needs (width + 7) / 8 bytes. A width of 10 gives two: the second holds two pixels in
    // its top bits and zeros, that is white, below.
    for (int x0 = 0; x0 < width; x0 += 8) {
        const int n = std::min(8, width - x0);
        // Most of a document page is paper: eight white pixels make an empty byte.
        if (n == 8) {
            quint32 all = White;
            // The alpha byte is forced to 0xFF so that only the colours decide.
            for (int i = 0; i < 8; ++i)
                all &= pixels[x0 + i] | 0xFF000000u;
            if (all == White) {
                out[x0 >> 3] = 0;
                continue;
            }
        }
        unsigned char bits = 0;
        for (int i = 0; i < n; ++i) {
            const QRgb p = pixels[x0 + i];
            const quint32 y = tables.r[qRed(p)] + tables.g[qGreen(p)] + tables.b[qBlue(p)];
            bits |= static_cast<unsigned char>((y < tables.threshold) << (7 - i));
        }
        out[x0 >> 3] = bits;
    }
}

void thresholdRgb888Row(const unsigned char* pixels, int width, unsigned char* out)
{
    const Tables& tables = luminanceTables();
    for (int x0 = 0; x0 < width; x0 += 8) {
        const int n = std::min(8, width - x0);
        const unsigned char* p = pixels + qsizetype(x0) * 3;
        // Paper: eight white pixels, 24 bytes of 0xFF, make an empty byte.
        if (n == 8) {
            std::uint64_t words[3];
            // Copied, since a group of 3-byte pixels need not start on an 8-byte boundary.
            std::memcpy(words, p, sizeof words);
            if ((words[0] & words[1] & words[2]) == ~std::uint64_t(0)) {
                out[x0 >> 3] = 0;
                continue;
            }
        }
        unsigned char bits = 0;
        for (int i = 0; i < n; ++i, p += 3) {
            const quint32 y = tables.r[p[0]] + tables.g[p[1]] + tables.b[p[2]];
            bits |= static_cast<unsigned char>((y < tables.threshold) << (7 - i));
        }
        out[x0 >> 3] = bits;
    }
}

void thresholdRgb888OnPaperRow(const unsigned char* pixels, const unsigned char* alpha, int width,
                               unsigned char* out)
{
    const Tables& tables = luminanceTables();
    // Picks out each byte's top bit once it is shifted to the bottom. Times 0xFF, a set bit fills
    // its byte again, so the coverage comes back unchanged only when every byte is 0 or 255; 0x80
    // would come back as 0xFF.
    constexpr std::uint64_t LowBits = 0x0101010101010101u;
    for (int x0 = 0; x0 < width; x0 += 8) {
        const int n = std::min(8, width - x0);
        const unsigned char* a = alpha + x0;
        const unsigned char* p = pixels + qsizetype(x0) * 3;
        unsigned char bits = 0;
        if (n == 8) {
            std::uint64_t coverage;
            std::memcpy(&coverage, a, sizeof coverage);
            if (coverage == 0) {
                out[x0 >> 3] = 0;
                continue;
            }
            // Hard edges: every pixel paper or ink, told apart without a branch.
            if (((coverage >> 7) & LowBits) * 0xFF == coverage) {
                for (int i = 0; i < 8; ++i, p += 3) {
                    const quint32 y = tables.r[p[0]] + tables.g[p[1]] + tables.b[p[2]];
                    bits |= static_cast<unsigned char>(((y < tables.threshold) & (a[i] >> 7))
                                                       << (7 - i));
                }
                out[x0 >> 3] = bits;
                continue;
            }
        }
        // Soft edges and the last short group come here, with `p` still at the group's start. It
        // moves on even past a pixel skipped as paper.
        for (int i = 0; i < n; ++i, p += 3) {
            const unsigned char c = a[i];
            if (c == 0)
                continue;
            const quint32 y = c == 255 ? tables.r[p[0]] + tables.g[p[1]] + tables.b[p[2]]
                                       : tables.r[onPaper(p[0], c)] + tables.g[onPaper(p[1], c)] +
                                             tables.b[onPaper(p[2], c)];
            bits |= static_cast<unsigned char>((y < tables.threshold) << (7 - i));
        }
        out[x0 >> 3] = bits;
    }
}

QImage thresholdToMono(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QImage rgb = picture.format() == QImage::Format_RGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    QImage mono(rgb.size(), QImage::Format_Mono);
    // Also the way out when the conversion above failed, since a null picture has size 0 x 0.
    if (mono.isNull())
        return {};
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.setDotsPerMeterX(picture.dotsPerMeterX());
    mono.setDotsPerMeterY(picture.dotsPerMeterY());
    for (int y = 0; y < rgb.height(); ++y)
        thresholdRgbRow(reinterpret_cast<const QRgb*>(rgb.constScanLine(y)), rgb.width(),
                        mono.scanLine(y));
    return mono;
}

}  // namespace qrvn::platform
