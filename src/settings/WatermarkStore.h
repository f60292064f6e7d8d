#pragma once

#include <QImage>
#include <QString>

namespace qrvn {

// The stored watermark picture: "thewatermark.png" in the working folder. The window
// shows it and every run stamps it; until a picture is stored there is no watermark.
// The file is replaced whole and atomically, so a run that reads it sees the earlier
// picture or the new one. Main thread for store() and clear().
class WatermarkStore
{
public:
    // The path of the stored picture (it may not exist).
    static QString path();
    // The stored picture with its transparency, or a null image when none is stored or
    // the file cannot be read.
    static QImage load();

    // Makes the PNG picture in `file` the stored watermark: the file is read once, its
    // bytes decoded, and only a picture that decodes replaces the stored file (by an
    // atomic rename of a copy of those bytes), so choosing the stored file itself, a file
    // that is no PNG picture or a copy that fails leaves the stored watermark as it was.
    // Returns the new picture, or a null image with the reason in `error`. The chosen
    // file is neither changed nor kept open. Creates the working folder when missing.
    static QImage store(const QString& file, QString& error);
    // Whether a dropped file is taken: a readable file whose name ends in ".png" in any
    // case.
    static bool acceptsDrop(const QString& file);
    // Removes the stored picture; false, with the reason in `error`, when it exists and
    // cannot be removed. Creates the working folder when missing.
    static bool clear(QString& error);
};

}  // namespace qrvn
