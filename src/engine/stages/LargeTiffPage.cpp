/*
 * Opens a TIFF, selects one page and reads it reduced to a side limit. Each failure returns early
 * with a message, and the result becomes Ok only once a non-null image exists.
 */
#include "engine/stages/LargeTiffPage.h"

#include "platform/image/TiffReader.h"

#include <limits>

namespace qrvn {

LargeTiffPage loadtiff(const QString& path, qint64 maximum, qint64 page)
{
    LargeTiffPage out;
    platform::TiffReader reader;
    if (!reader.open(path)) {
        out.message = reader.errorString();
        return out;
    }
    // Pages count from 1 and directories from 0, so page 1 reads directory 0.
    if (page < 1 || page > reader.directoryCount()) {
        out.result = LargeTiffPage::Result::NoSuchPage;
        out.message = QStringLiteral("The file has no page %1").arg(page);
        return out;
    }
    if (!reader.setDirectory(int(page - 1))) {
        out.message = reader.errorString();
        return out;
    }
    // Bounded before narrowing to int: a maximum of 0 becomes 1, and one beyond int's range
    // becomes its largest value.
    const int limit =
        int(qBound<qint64>(qint64(1), maximum, qint64(std::numeric_limits<int>::max())));
    std::optional<QImage> image = reader.readReduced(limit);
    if (!image || image->isNull()) {
        out.message = reader.errorString();
        return out;
    }
    out.result = LargeTiffPage::Result::Ok;
    out.image = std::move(*image);
    return out;
}

}  // namespace qrvn
