/*
 * Appends a PDF page at another size, as a scaled drawing of the source page. getresizedpdfpage()
 * turns a request into a size in whole points and either copies the page, when that size is the
 * present one, or passes it to resizepdfpage(), which builds the drawing. Both read the media box
 * and the rotation from the source and write only to `into`.
 */
#include "pdf/pages/PdfPageResizer.h"

#include "pdf/pages/PageGeometry.h"
#include "platform/pdf/QpdfDocument.h"

#include <cmath>

namespace qrvn {

using platform::QpdfDocument;
using platform::QpdfError;

namespace {

// Fractions are cut, not rounded: 595.28 x 841.89 becomes 595 x 841.
QSize wholePoints(QSizeF size)
{
    return QSize(int(std::trunc(size.width())), int(std::trunc(size.height())));
}

PageResult pageError(int index, const QString& reason)
{
    return {QStringLiteral("page %1: %2").arg(index + 1).arg(reason)};
}

}  // namespace

PageResult getresizedpdfpage(QpdfDocument& into, QpdfDocument& source, int index,
                             const ResizeRequest& request)
{
    const QRectF box = source.mediaBox(index);
    if (!box.isValid())
        return pageError(index, index < 0 || index >= source.pageCount()
                                    ? QStringLiteral("no such page")
                                    : QStringLiteral("no media box"));
    const int rotation = source.rotation(index);
    const QSize stored = wholePoints(box.size());
    // The request is applied to the unrotated sides, so the result has to be turned afterwards,
    // and sides of 0 must be filled in before that turn.
    QSize target = resizedSize(request, stored);
    if (target.width() == 0)
        target.setWidth(stored.width());
    if (target.height() == 0)
        target.setHeight(stored.height());
    if (rotation == 90 || rotation == 270)
        target.transpose();
    if (target == wholePoints(displayedSize(box.size(), rotation))) {
        if (into.appendPageFrom(source, index) != QpdfError::None)
            return {into.errorString()};
        return {};
    }
    return resizepdfpage(into, source, index, target);
}

PageResult resizepdfpage(QpdfDocument& into, QpdfDocument& source, int index, QSize size)
{
    const QRectF box = source.mediaBox(index);
    if (!box.isValid())
        return pageError(index, QStringLiteral("no such page or no media box"));
    const int rotation = source.rotation(index);
    const QSize shown = wholePoints(displayedSize(box.size(), rotation));
    if (size.width() == 0)
        size.setWidth(shown.width());
    if (size.height() == 0)
        size.setHeight(shown.height());
    // An empty `shown` would make the divisions below divide by zero.
    if (size.width() < 1 || size.height() < 1 || shown.isEmpty())
        return pageError(index, QStringLiteral("the page would have no size"));

    platform::PdfPageDrawing drawing;
    drawing.size = QSizeF(size);
    drawing.source = &source;
    drawing.sourceIndex = index;
    // The left factor applies first: the page is turned upright, then scaled along its shown
    // sides. A page shown as 600 x 800 and resized to 300 x 800 gets the factors 0.5 and 1.
    drawing.sourceTransform = displayedTransform(box.size(), rotation) *
                              QTransform::fromScale(double(size.width()) / shown.width(),
                                                    double(size.height()) / shown.height());
    if (into.appendPage(drawing) != QpdfError::None)
        return {into.errorString()};
    return {};
}

}  // namespace qrvn
