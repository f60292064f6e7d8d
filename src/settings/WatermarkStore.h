#pragma once

#include <QImage>
#include <QString>

namespace qrvn {

// The stored watermark picture: "thewatermark.png" in the working folder. The window
// shows it and every run stamps it; until a picture is stored there is no watermark.
class WatermarkStore
{
public:
    // The path of the stored picture (it may not exist).
    static QString path();
    // The stored picture with its transparency, or a null image when none is stored or
    // the file cannot be read.
    static QImage load();
};

}  // namespace qrvn
