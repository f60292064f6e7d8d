#include "choices/PaperSizes.h"

#include <algorithm>
#include <cmath>

namespace qrvn {

namespace {

struct Paper
{
    const char* name;
    pagedimensions points;
    pagedimensions pixelsAt300;  // its own table: not the points scaled
};

constexpr Paper papers[] = {
    {"Letter", {792, 612}, {3300, 2550}}, {"Legal", {1008, 612}, {4200, 2550}},
    {"B5", {709, 499}, {2953, 2079}},     {"B4", {1001, 709}, {4169, 2953}},
    {"A5", {595, 420}, {2480, 1754}},     {"A4", {842, 595}, {3508, 2480}},
    {"A3", {1191, 842}, {4960, 3508}},
};

const Paper* findPaper(const QString& paperName)
{
    const QString name = paperName.trimmed();
    for (const Paper& paper : papers) {
        if (name.compare(QLatin1String(paper.name), Qt::CaseInsensitive) == 0)
            return &paper;
    }
    return nullptr;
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

pagedimensions getpagesize(const QString& paperName)
{
    const Paper* paper = findPaper(paperName);
    return paper ? paper->points : pagedimensions{};
}

pagedimensions getpdfpagesize(const QString& paperName, qint64 dpi)
{
    const Paper* paper = findPaper(paperName);
    if (!paper)
        return {};
    return {scaleSide(paper->pixelsAt300.height, dpi), scaleSide(paper->pixelsAt300.width, dpi)};
}

}  // namespace qrvn
