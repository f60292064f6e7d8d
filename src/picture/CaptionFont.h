#pragma once

#include <QFont>
#include <QString>

namespace qrvn {

// The font family drawn for a caption font name. "Courier", "Helvetica" and "Times"
// (ignoring case) map to the URW base-35 faces "Nimbus Mono PS", "Nimbus Sans" and
// "Nimbus Roman", so captions look the same on every machine with fonts-urw-base35; any
// other name is used as it is.
QString captionFontFamily(const QString& name);

// The plain caption font of `family` (a captionFontFamily) at `pixelSize` pixels (at least
// 1). A picture's font size is taken as pixels, whatever resolution the picture records.
// Safe on any thread.
QFont captionFont(const QString& family, qint64 pixelSize);

}  // namespace qrvn
