#pragma once

#include "pdf/pages/PageSources.h"

#include <QSize>

namespace qrvn {

// Resizing PDF pages without rasterising them: a resized page is a new page that shows the
// source page as a form XObject, scaled to fill it, upright as the source is shown (its
// rotation of 90, 180 or 270 degrees turned into the content; the new page has none). Its
// text stays text. Any thread, with documents of the caller's thread; a failure adds no
// page and says why (a damaged page, a content stream that does not decode).

// Appends page `index` (0-based) of `source` to `into` resized by `request`: the method
// table of resizedSize applied to the media box in whole points as the page is stored
// (unrotated), the result turned to the page's shown orientation for 90 and 270 degrees.
// A side of 0 keeps the page's side. A page whose size stays is copied as it is
// (rotation, annotations and all).
PageResult getresizedpdfpage(platform::QpdfDocument& into, platform::QpdfDocument& source,
                             int index, const ResizeRequest& request);

// Appends page `index` of `source` to `into` as a new page of `size` points (width and
// height as shown; a side of 0 keeps the page's side), its content scaled by the new size
// over the shown media box in whole points.
PageResult resizepdfpage(platform::QpdfDocument& into, platform::QpdfDocument& source, int index,
                         QSize size);

}  // namespace qrvn
