#include "choices/PaperSizes.h"

#include "choices/ChoiceRows.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qrvn {

namespace {

struct Paper
{
    pagedimensions points;
    pagedimensions pixelsAt300;  // its own table: not the points scaled
};

// Letter to A3, in PaperSize's order.
constexpr Paper papers[] = {
    {{792, 612}, {3300, 2550}},  {{1008, 612}, {4200, 2550}}, {{709, 499}, {2953, 2079}},
    {{1001, 709}, {4169, 2953}}, {{595, 420}, {2480, 1754}},  {{842, 595}, {3508, 2480}},
    {{1191, 842}, {4960, 3508}},
};

const Paper* findPaper(PaperSize size)
{
    const int index = int(size) - int(PaperSize::Letter);
    return index >= 0 && index < int(std::size(papers)) ? &papers[index] : nullptr;
}

// side / 300 x dpi. The product is formed first so that an exact half (1476.5) stays exact
// and rounds up; the result is held within the 64-bit range.
qint64 scaleSide(qint64 sideAt300, qint64 dpi)
{
    const double value = static_cast<double>(sideAt300) * static_cast<double>(dpi) / 300.0;
    constexpr double limit = 9.0e18;
    return std::llround(std::clamp(value, -limit, limit));
}

}  // namespace

PaperSize paperSizeOf(const QString& paperName)
{
    return choiceAt(paperName.trimmed(),
                    {QStringLiteral("As Is"), QStringLiteral("Letter"), QStringLiteral("Legal"),
                     QStringLiteral("B5"), QStringLiteral("B4"), QStringLiteral("A5"),
                     QStringLiteral("A4"), QStringLiteral("A3")},
                    PaperSize::Unlisted);
}

pagedimensions getpagesize(PaperSize size)
{
    const Paper* paper = findPaper(size);
    return paper ? paper->points : pagedimensions{};
}

pagedimensions getpdfpagesize(PaperSize size, qint64 dpi)
{
    const Paper* paper = findPaper(size);
    if (!paper)
        return {};
    return {scaleSide(paper->pixelsAt300.height, dpi), scaleSide(paper->pixelsAt300.width, dpi)};
}

}  // namespace qrvn
