#pragma once

#include "pdf/pages/PageSources.h"

#include <QColor>
#include <QSizeF>
#include <QString>

namespace qrvn {

// Where a `batesalignment` row puts the number: `drawn` for the four corners "Top Left",
// "Top Right", "Bottom Left", "Bottom Right" (trimmed, ignoring case); any other text draws
// no number but still pads or shrinks at the bottom edge when it holds "Bottom", at the top
// otherwise. Pure function, any thread.
struct BatesCorner
{
    bool drawn = false;
    bool bottom = false;
    bool right = false;
};
BatesCorner batesCornerOf(const QString& alignment);

// One source PDF page with a Bates number at a corner of the page as shown, as the Bates
// job fills it (one per page of every listed file) and appends it to the output document.
//
// The new page is upright (a source page turned by 90, 180 or 270 degrees comes out as it
// is shown, the number in the named corner of the shown page) and draws the source page as
// a form XObject, so its content stays vector and its text extractable; the number is text
// in a standard PDF font (StandardFont), which text extraction reads. The corner's number
// has no margin at the left, top and bottom edges and 4 points at the right edge; its line
// box (descent and ascent) touches the edge. By `manipulation`:
//   0 the page keeps the shown size and the number lies over the content;
//   1 "Pad Bates Number Corner": the page grows by `pad` points at the number's edge (top or
//     bottom) and the number stands in that band, the content unmoved in it;
//   2 "Pad Corner && Keep Page Size": the page keeps its size, the content shrinks by
//     (H - 1.5 pad) / H (H the shown height) towards the edge away from the number, and the
//     number stands, at its own size, in the freed band of 1.5 pad points.
// A corner other than the four draws the page without a number. Everything is read from
// the fields at appendTo(); the object may be appended more than once with the same result.
struct BatesPDFPage
{
    QString text1;  // prefix, padded number, suffix
    BatesCorner corner;
    QString fontname;  // a Bates font name (StandardFont)
    qint64 fontsize = 12;
    QColor fontcolor = Qt::black;  // its alpha is the number's opacity
    // `ppage`: the source page, page `pageIndex` of `document`, which must outlive the
    // appending (its data is shared with the output until that is written).
    platform::QpdfDocument* document = nullptr;
    int pageIndex = -1;
    qint64 manipulation = 0;
    qint64 pad = 0;  // points; the job sets padHeight() for manipulations 1 and 2

    // The pad for a number in the font: the height of its line, cut to whole points.
    static qint64 padHeight(const QString& fontname, qint64 fontsize);

    // The size of the page appendTo() makes: the source page as shown, `pad` points higher
    // for manipulation 1. Invalid when the source page is not there.
    QSizeF pageSize() const;

    // Appends the numbered page to `into`. Fails, adding nothing, for a missing or damaged
    // source page.
    PageResult appendTo(platform::QpdfDocument& into) const;
};

}  // namespace qrvn
