#include "engine/stages/PageStages.h"

#include "choices/PaperSizes.h"
#include "engine/stages/InputLoader.h"
#include "engine/stages/PageSizeLimit.h"
#include "picture/ImageScaler.h"

#include <cmath>
#include <new>
#include <optional>

namespace qrvn {

namespace {

constexpr qint64 PointsPerInch = 72;

struct Target
{
    qint64 width = 0;
    qint64 height = 0;
};

qint64 rounded(double value)
{
    return std::llround(value);
}

Target byFactor(qint64 w, qint64 h, double factor)
{
    return {rounded(static_cast<double>(w) * factor), rounded(static_cast<double>(h) * factor)};
}

// The paper's pixels, turned to the page's orientation. `dpi` is the run's resolution, or
// the page's own while the run keeps each page's resolution ("As Is").
Target byPaper(qint64 w, qint64 h, PaperSize paper, qint64 dpi)
{
    const pagedimensions size = getpdfpagesize(paper, dpi);
    if (h < w)
        return {size.height, size.width};
    return {size.width, size.height};
}

// Fits the page into the limits, keeping its aspect ratio and never enlarging it. A limit
// of 0 leaves that side free; two non-zero limits are taken exactly. The ratios are held
// as 32-bit floats, so 75 x 0 on 600 x 500 gives 75 x 62.
Target byPixels(qint64 w, qint64 h, qint64 picWidth, qint64 picHeight)
{
    if (picWidth != 0 && picHeight != 0)
        return {picWidth, picHeight};
    const qint64 wl = picWidth != 0 ? picWidth : w;
    const qint64 hl = picHeight != 0 ? picHeight : h;
    const float rh = static_cast<float>(static_cast<double>(h) / static_cast<double>(w));
    const float rw = static_cast<float>(static_cast<double>(w) / static_cast<double>(h));
    Target t{w, h};
    // One pass settles it; the bound guards against float rounding on huge pages.
    for (int pass = 0; pass < 4 && (t.width > wl || t.height > hl); ++pass) {
        if (wl < t.width) {
            t.width = wl;
            t.height = rounded(static_cast<double>(wl) * static_cast<double>(rh));
        }
        if (hl < t.height) {
            t.height = hl;
            t.width = rounded(static_cast<double>(hl) * static_cast<double>(rw));
        }
    }
    t.width = std::min(t.width, wl);
    t.height = std::min(t.height, hl);
    return t;
}

// The target of the chosen method, or none when the page keeps its size without a line
// ("As Is", which any unknown method reads as, or "By Paper Size" with the paper "As Is").
// In the profile whose PDF pages are drawn one pixel per point, paper sizes are in points
// and the zoom factor multiplies the pixel limits' result instead of the rendering.
std::optional<Target> resizeTarget(const ConversionSnapshot& s, const ConversionProfile& profile,
                                   qint64 w, qint64 h, qint64 pageDpi)
{
    const bool atPoints = profile.pdfPages == ConversionProfile::PdfPages::AtPoints;
    switch (s.resizeMethod) {
    case ResizeMethod::Times3Quarters:
        return byFactor(w, h, 0.75);
    case ResizeMethod::Times1_2:
        return byFactor(w, h, 1.2);
    case ResizeMethod::Times1_5:
        return byFactor(w, h, 1.5);
    case ResizeMethod::Times2:
        return Target{2 * w, 2 * h};
    case ResizeMethod::Times2_5:
        return byFactor(w, h, 2.5);
    case ResizeMethod::Times3:
        return Target{3 * w, 3 * h};
    case ResizeMethod::Times3_5:
        return byFactor(w, h, 3.5);
    case ResizeMethod::Times4:
        return Target{4 * w, 4 * h};
    case ResizeMethod::Times4_5:
        return byFactor(w, h, 4.5);
    case ResizeMethod::Times5:
        return Target{5 * w, 5 * h};
    case ResizeMethod::TimesHalf:
        return byFactor(w, h, 0.5);
    case ResizeMethod::TimesQuarter:
        return byFactor(w, h, 0.25);
    case ResizeMethod::TimesThird:
        return Target{rounded(static_cast<double>(w) / 3.0), rounded(static_cast<double>(h) / 3.0)};
    case ResizeMethod::ByPercentage:
        return Target{rounded(static_cast<double>(s.mpercentage * w) / 100.0),
                      rounded(static_cast<double>(s.mpercentage * h) / 100.0)};
    case ResizeMethod::ByPaperSize:
        if (s.paperSize == PaperSize::AsIs)
            return std::nullopt;
        return byPaper(w, h, s.paperSize,
                       atPoints ? PointsPerInch : s.mdotperinch.forPage(pageDpi));
    case ResizeMethod::DownsizeByPixels: {
        const Target fitted = byPixels(w, h, s.mpicwidth, s.mpicheight);
        if (!atPoints)
            return fitted;
        return Target{fitted.width * s.mzoomfactor, fitted.height * s.mzoomfactor};
    }
    case ResizeMethod::AsIs:
        break;
    }
    return std::nullopt;
}

// A target the page can take: both sides at least 1, and neither growing beyond the page
// limit (a page already larger than the limit may keep or shrink that side).
bool isPossible(const Target& target, qint64 w, qint64 h)
{
    auto fits = [](qint64 side, qint64 own) {
        return side >= 1 && (side <= ConversionPageLimit || side <= own);
    };
    return fits(target.width, w) && fits(target.height, h);
}

QString sizeText(qint64 w, qint64 h)
{
    return QString::number(w) + QLatin1Char('x') + QString::number(h);
}

}  // namespace

void resizePage(const RunContext& run, const InputState& input, PageState& page)
{
    if (page.toosmall || page.image.isNull())
        return;
    if (!run.profile.resizesEveryInput && inputKindOf(input.fileName) != InputKind::Pdf)
        return;
    const qint64 w = page.image.width();
    const qint64 h = page.image.height();
    const std::optional<Target> target = resizeTarget(run.snapshot, run.profile, w, h, page.dpi);
    if (!target)
        return;

    const QString change = QStringLiteral("Resizing ") + input.fileName + QStringLiteral(" from ") +
                           sizeText(w, h) + QStringLiteral(" to ") +
                           sizeText(target->width, target->height);
    QImage scaled;
    if (isPossible(*target, w, h)) {
        try {
            scaled = scaleSmooth(page.image, static_cast<int>(target->width),
                                 static_cast<int>(target->height));
        } catch (const std::bad_alloc&) {
            scaled = QImage();
        }
    }
    // A page is never lost to its target: one too small to draw, beyond the page limit, or
    // too large to allocate, keeps its size.
    if (scaled.isNull()) {
        run.status.addLine(change + QStringLiteral(" is not possible: the page keeps its size"));
        return;
    }
    run.status.addLine(change);
    page.image = scaled;
}

}  // namespace qrvn
