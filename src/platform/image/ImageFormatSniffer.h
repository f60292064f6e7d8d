#pragma once

#include <QByteArrayView>
#include <QString>

namespace qrvn::platform {

// Tells what kind of picture file a stream of bytes holds, from its leading bytes only.
// The readers use it so that a file whose name promises one format but whose content is
// another is reported by what it really holds. Pure functions, safe from any thread.
class ImageFormatSniffer
{
public:
    enum class Format { Unknown, Jpeg, Png, Tiff, Pdf, Gif, Bmp, WebP, Heif };

    // The format whose signature `head` starts with (a PDF header may follow up to 1 KiB of
    // leading bytes). 16 bytes are enough for every signature except the late PDF header.
    static Format detect(QByteArrayView head);

    // detect() on the first 1 KiB of the file; Unknown when it cannot be read.
    static Format detectFile(const QString& path);

    // "JPEG", "PNG", "TIFF", "PDF", "GIF", "BMP", "WebP", "HEIF", or "unknown".
    static QString name(Format format);
};

}  // namespace qrvn::platform
