#pragma once

#include <QString>

namespace qrvn {

// A paper's size, upright: `height` is the longer side, `width` the shorter. Points from
// getpagesize, pixels from getpdfpagesize; callers turn it to landscape themselves.
struct pagedimensions
{
    qint64 height = 0;
    qint64 width = 0;
};

// The papers of the `papersize` popup, in its row order. paperSizeOf trims the name and
// ignores case; any other name ("", "Tabloid") is Unlisted. Pure function, any thread.
enum class PaperSize { AsIs, Letter, Legal, B5, B4, A5, A4, A3, Unlisted };
PaperSize paperSizeOf(const QString& paperName);

// The papers that have a size are "Letter", "Legal", "B5", "B4", "A5", "A4" and "A3"; AsIs
// and Unlisted give 0 x 0. Pure functions, safe on any thread.

// The paper in PDF points.
pagedimensions getpagesize(PaperSize paper);

// The paper in pixels at `dpi` dots per inch: its size at 300 dpi scaled to `dpi`, rounded to
// the nearest pixel with halves away from zero. A resolution of 0 gives 0 x 0.
pagedimensions getpdfpagesize(PaperSize paper, qint64 dpi);

}  // namespace qrvn
