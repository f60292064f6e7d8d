/*
 * Reads page-range cells in two ways: checkrange rewrites whatever was typed into a valid cell,
 * and threadgetpages expands a cell into page numbers. Expansion does not rely on the rewriting:
 * it skips what it cannot read and cuts off pages past the input's end, so a huge range cannot
 * fill memory. Numbers are parsed as doubles and are clamped or compared before they become
 * integers, because casting a double outside the 64-bit range is undefined.
 */
#include "inputlist/PageRange.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qrvn {

namespace {

// A decimal number (optional sign and fraction) filling the whole text, truncated and
// clamped to the 64-bit range.
std::optional<qint64> wholeNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || text.contains(QLatin1Char('e'), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return std::nullopt;
    constexpr double limit = 9.2e18;  // just inside qint64
    return static_cast<qint64>(std::trunc(std::clamp(value, -limit, limit)));
}

// Appends the pages of one item from `start` to `end`, keeping of those beyond `last` only
// the first in the item's order.
void appendItem(QVector<qint64>& pages, qint64 start, qint64 end, qint64 last)
{
    if (start <= end) {
        for (qint64 p = start; p <= last; ++p) {
            pages.append(p);
            // Leaving here means the item ended inside the input, and the page past the end below
            // is not added.
            if (p == end)
                return;
        }
        // With 3 pages, "1-30" has listed 1, 2, 3 and adds 4, while "5-9" skipped the loop and
        // adds 5.
        pages.append(qMax(start, last + 1));
        return;
    }
    if (start > last)
        pages.append(start);
    // Jumps over the other pages past the end: "9-2" on 3 pages adds 9 above and goes on with 3,
    // 2. For "9-5" the loop does not run and 9 stands alone.
    for (qint64 p = qMin(start, last); p >= end; --p) {
        pages.append(p);
        if (p == end)
            return;
    }
}

// A typed range end that reads wholly as a finite number, exponents included.
std::optional<double> typedNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

qint64 pageCountCell(const QString& cell)
{
    const std::optional<double> value = typedNumber(cell.trimmed());
    if (!value)
        return 0;
    // The sign is kept, so a negative cell gives a negative count; checkrange and threadgetpages
    // each raise it to their own minimum.
    return static_cast<qint64>(std::trunc(std::clamp(*value, -9.0e18, 9.0e18)));
}

QString initialPageRange(qint64 pageCount)
{
    return pageCount == 1 ? QStringLiteral("1") : QStringLiteral("1-") + QString::number(pageCount);
}

QString checkrange(const QString& typed, qint64 pageCount)
{
    const qint64 count = qMax<qint64>(pageCount, 1);
    QString result;
    // Splitting an empty text still gives one empty item, which is how "" ends up as "1".
    const QStringList items = typed.split(QLatin1Char(','));
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            result += QLatin1Char(',');
        const QStringList ends = items.at(i).split(QLatin1Char('-'));
        qint64 first = 0;
        for (qsizetype j = 0; j < ends.size(); ++j) {
            const std::optional<double> value = typedNumber(ends.at(j).trimmed());
            qint64 page = j == 0 ? 1 : count;
            // The limits are tested on the double, so "1e30" becomes the page count without being
            // cast.
            if (value)
                page = *value < 1.0              ? 1
                       : *value >= double(count) ? count
                                                 : static_cast<qint64>(std::trunc(*value));
            if (j == 0) {
                first = page;
                result += QString::number(page);
            } else if (page != first) {
                // Later ends are compared with the first one only, not with each other: for 10
                // pages "2-2-5" shrinks to "2-5", but "1-5-5" stays as typed.
                result += QLatin1Char('-') + QString::number(page);
            }
        }
    }
    return result;
}

QVector<qint64> getpages(const QString& pageRange, qint64 pageCount)
{
    return threadgetpages(pageRange, pageCount);
}

bool coversAllPages(const QString& pageRange, qint64 pageCount)
{
    const QVector<qint64> pages = getpages(pageRange, pageCount);
    // The empty test must come first, as first() and last() need an element.
    return !pages.isEmpty() && pages.first() == 1 && pages.last() == pageCount;
}

QVector<qint64> threadgetpages(const QString& pageRange, qint64 pageCount)
{
    // A negative count acts as 0, so every page from 1 up lies past the end.
    const qint64 last = qMax<qint64>(pageCount, 0);
    QVector<qint64> pages;
    const QStringList items = pageRange.split(QLatin1Char(','));
    for (const QString& item : items) {
        if (!item.contains(QLatin1Char('-'))) {
            if (const auto page = wholeNumber(item))
                appendItem(pages, *page, *page, last);
            continue;
        }
        const QStringList ends = item.split(QLatin1Char('-'));
        std::optional<qint64> start;
        std::optional<qint64> end;
        for (int i = 0; i < ends.size(); ++i) {
            const auto value = wholeNumber(ends.at(i).trimmed());
            // The first end is taken even when it is no number, while a later one replaces the end
            // only if it reads as one: "1-x-3" runs from 1 to 3.
            if (i == 0)
                start = value;
            else if (value)
                end = value;
        }
        if (!start && !end)
            continue;
        // One missing end makes a single page: "-5" and "5-" both list just 5 here, whereas
        // checkrange would have turned them into "1-5" and "5-10" for 10 pages.
        if (!start)
            start = end;
        if (!end)
            end = start;
        appendItem(pages, *start, *end, last);
    }
    return pages;
}

}  // namespace qrvn
