#include "engine/stages/StampCanvas.h"

#include "picture/ImageScaler.h"

namespace qrvn {

QImage stampCanvas(const QImage& page)
{
    const QImage::Format format =
        isDeepFormat(page.format()) ? QImage::Format_RGBX64 : QImage::Format_RGB32;
    QImage canvas = page.convertToFormat(format);
    // convertToFormat shares the data when the format already fits: detach before painting.
    canvas.detach();
    return canvas;
}

}  // namespace qrvn
