#pragma once

#include "platform/image/ImageWriteResult.h"

#include <QImage>
#include <QString>

class QIODevice;

namespace qrvn::platform {

struct HeicWriteOptions
{
    // Lossy quality 0..100 (clamped); below 0 keeps the encoder's default.
    int quality = -1;
};

// Encodes pictures as single-image HEIC (HEVC) files through libheif. The picture is
// written as 8-bit RGB, which libheif turns into YCbCr 4:2:0: gray pictures become RGB,
// alpha is dropped. No resolution or metadata is written. When libheif has no HEVC
// encoder (e.g. its x265 plugin is missing) every write returns NoEncoder.
// Reentrant; any thread may call it. libheif is initialised once per process on first use.
class HeicWriter
{
public:
    // True when libheif can encode HEVC here.
    static bool encoderAvailable();

    // Writes `path` atomically (see writeFileAtomically): on failure nothing is left
    // behind and an existing file of that name is untouched.
    static ImageWriteResult write(const QImage& image, const QString& path,
                                  const HeicWriteOptions& options = {});
    // Writes to an open device. On failure the device may hold a partial stream.
    static ImageWriteResult write(const QImage& image, QIODevice& device,
                                  const HeicWriteOptions& options = {});
};

}  // namespace qrvn::platform
