/*
 * Computes the target size of a page from its source size and a resize request. resizedSize picks
 * the rule by method and hands the work to a helper for a factor, a paper or pixel limits; the
 * helpers work in 64-bit integers or doubles and convert to int only when the QSize is built.
 * Nothing is stored between calls, and a method that matches no computing case returns the source
 * size.
 */
#include "pdf/pages/ResizeRequest.h"

#include "choices/PaperSizes.h"

#include <cmath>

namespace qrvn {

namespace {

qint64 truncated(double value)
{
    return static_cast<qint64>(std::trunc(value));
}

QSize sized(qint64 width, qint64 height)
{
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

QSize byFactor(QSize s, double factor)
{
    // Each side is cut on its own, so the ratio can shift by a fraction of a unit: 595 x 842 at
    // 0.75 gives 446.25 x 631.5, returned as 446 x 631.
    return sized(truncated(s.width() * factor), truncated(s.height() * factor));
}

QSize byPaper(QSize s, PaperSize size)
{
    if (size == PaperSize::AsIs)
        return s;
    const pagedimensions paper = getpagesize(size);
    // Only a source wider than high swaps the paper's sides; a square one gets the paper as
    // listed.
    if (s.height() < s.width())
        return sized(paper.height, paper.width);
    return sized(paper.width, paper.height);
}

QSize byPixels(QSize s, const ResizeRequest& r)
{
    // With the ratio kept, 1000 x 500 inside 400 x 400 first becomes 400 wide, then 0.5 x 400 =
    // 200 high, which already fits.
    qint64 bw = r.width;
    qint64 bh = r.height;
    bool keep = r.keepAspectRatio;
    // A zero limit forces the ratio even if the request turned it off. For 800 x 600 with width 0
    // and height 300, the width limit becomes 800 and the result is 400 x 300.
    if (bw == 0) {
        bw = s.width();
        keep = true;
    }
    if (bh == 0) {
        bh = s.height();
        keep = true;
    }
    if (!keep)
        return sized(bw, bh);
    const double w0 = s.width();
    const double h0 = s.height();
    qint64 w = s.width();
    qint64 h = s.height();
    // One pass settles it; the bound guards against rounding on extreme shapes.
    for (int pass = 0; pass < 4 && (w > bw || h > bh); ++pass) {
        // Both corrections start from the original sides, so rounding from an earlier step does
        // not build up.
        if (w > bw) {
            w = bw;
            h = std::llround(h0 / w0 * double(bw));
        }
        if (h > bh) {
            h = bh;
            w = std::llround(w0 / h0 * double(bh));
        }
    }
    return sized(std::min(w, bw), std::min(h, bh));
}

}  // namespace

QSize resizedSize(const ResizeRequest& request, QSize source)
{
    const qint64 w = source.width();
    const qint64 h = source.height();
    switch (request.method) {
    case ResizeMethod::DownsizeByPixels:
        // byPixels divides by both source sides, so an empty size has to return before it.
        return source.isEmpty() ? source : byPixels(source, request);
    case ResizeMethod::ByPercentage: {
        const double factor = double(request.percentage) / 100.0;
        return byFactor(source, factor);
    }
    case ResizeMethod::ByPaperSize:
        return byPaper(source, request.paper);
    case ResizeMethod::Times3Quarters:
        return byFactor(source, 0.75);
    case ResizeMethod::TimesHalf:
        return byFactor(source, 0.5);
    case ResizeMethod::TimesThird:
        // Dividing keeps multiples of 3 exact, which a rounded factor of one third would not
        // guarantee.
        return sized(truncated(double(w) / 3.0), truncated(double(h) / 3.0));
    case ResizeMethod::TimesQuarter:
        return byFactor(source, 0.25);
    case ResizeMethod::Times1_2:
        return byFactor(source, 1.2);
    case ResizeMethod::Times1_5:
        return byFactor(source, 1.5);
    case ResizeMethod::Times2:
        return sized(2 * w, 2 * h);
    case ResizeMethod::Times2_5:
        return byFactor(source, 2.5);
    case ResizeMethod::Times3:
        return sized(3 * w, 3 * h);
    case ResizeMethod::Times3_5:
        return byFactor(source, 3.5);
    case ResizeMethod::Times4:
        return sized(4 * w, 4 * h);
    case ResizeMethod::Times4_5:
        return byFactor(source, 4.5);
    case ResizeMethod::Times5:
        return sized(5 * w, 5 * h);
    case ResizeMethod::AsIs:
        break;
    }
    return source;
}

}  // namespace qrvn
