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

// The paper names of the `papersize` popup that have a size: "Letter", "Legal", "B5", "B4",
// "A5", "A4" and "A3". Both lookups trim the name and ignore case; any other name ("As Is",
// "", "Tabloid") gives 0 x 0. Pure functions, safe on any thread.

// The paper in PDF points.
pagedimensions getpagesize(const QString& paperName);

// The paper in pixels at `dpi` dots per inch: its size at 300 dpi scaled to `dpi`, rounded to
// the nearest pixel with halves away from zero. A resolution of 0 gives 0 x 0.
pagedimensions getpdfpagesize(const QString& paperName, qint64 dpi);

}  // namespace qrvn
