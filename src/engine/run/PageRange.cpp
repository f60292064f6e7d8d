/*
 * Turns a comma-separated page list into numbers, item by item in written order. An item without a
 * hyphen is one number; one with a hyphen is split into its ends and walked from first to last.
 * Both paths read numbers through the same strict parser.
 */
#include "engine/run/PageRange.h"

#include <QStringList>

#include <cmath>
#include <optional>

namespace qrvn {

namespace {

// A decimal number (optional sign and fraction) filling the whole text, truncated.
std::optional<qint64> wholeNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || text.contains(QLatin1Char('e'), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return std::nullopt;
    return static_cast<qint64>(std::trunc(value));
}

}  // namespace

QVector<qint64> threadgetpages(const QString& pageRange)
{
    QVector<qint64> pages;
    const QStringList items = pageRange.split(QLatin1Char(','));
    for (const QString& item : items) {
        if (!item.contains(QLatin1Char('-'))) {
            if (const auto page = wholeNumber(item))
                pages.append(*page);
            continue;
        }
        const QStringList ends = item.split(QLatin1Char('-'));
        std::optional<qint64> start;
        std::optional<qint64> end;
        for (int i = 0; i < ends.size(); ++i) {
            const auto value = wholeNumber(ends.at(i).trimmed());
            if (i == 0)
                start = value;
            else if (value)
                end = value;
        }
        if (!start && !end)
            continue;
        // A missing end borrows the other, so "5-" and "-5" both list just page 5.
        if (!start)
            start = end;
        if (!end)
            end = start;
        const qint64 step = *start <= *end ? 1 : -1;
        // Testing after the append includes the end page, and "4-4" lists 4 once.
        for (qint64 p = *start;; p += step) {
            pages.append(p);
            if (p == *end)
                break;
        }
    }
    return pages;
}

}  // namespace qrvn
