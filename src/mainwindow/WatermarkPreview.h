#pragma once

#include <QImage>
#include <QString>

namespace qrvn {

// The watermark as the "Preferences" page previews it: a new picture of the watermark's
// own size in which every pixel keeps (100 - T) / 100 of its opacity, T being
// `transparency` read as a whole percentage (clamped to 0..100; text that is no number
// counts as 0). A null `watermark` (none stored) gives a null image: the viewer keeps
// what it shows. Any thread; the inputs are left unchanged.
QImage applytransparencyview(const QImage& watermark, const QString& transparency);

}  // namespace qrvn
