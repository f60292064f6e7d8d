#pragma once

#include "platform/image/ImageWriteResult.h"

#include <QImage>
#include <QString>

class QIODevice;

namespace qrvn::platform {

struct PngWriteOptions
{
    enum class Colour {
        Rgb,   // 8-bit RGB; alpha dropped (the colour samples are kept as they are)
        Rgba,  // 8-bit RGB with straight (not premultiplied) alpha
        Gray,  // 8-bit gray, one channel
    };
    Colour colour = Colour::Rgb;
    // pHYs in pixels per metre, rounded from dots per inch; 0 or less writes no pHYs.
    int dpi = 0;
};

// Encodes pictures as non-interlaced PNG through libpng, with its default filters and
// compression level. Nothing but the pixels and the optional pHYs is written.
// Reentrant; any thread may call it. libpng errors come back as results.
class PngWriter
{
public:
    // Writes `path` atomically (see writeFileAtomically): on failure nothing is left
    // behind and an existing file of that name is untouched.
    static ImageWriteResult write(const QImage& image, const QString& path,
                                  const PngWriteOptions& options);
    // Writes to an open device. On failure the device may hold a partial stream.
    static ImageWriteResult write(const QImage& image, QIODevice& device,
                                  const PngWriteOptions& options);
};

}  // namespace qrvn::platform
