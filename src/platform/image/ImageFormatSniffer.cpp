/*
 * Compares the leading bytes with known signatures, from fixed positions first to the floating PDF
 * header last, so a PDF marker inside another recognised format does not win.
 */
#include "platform/image/ImageFormatSniffer.h"

#include <QFile>

namespace qrvn::platform {

namespace {

// The size test must come first, since sliced() requires the range to lie within the view; a head
// that is too short simply does not match.
bool startsWith(QByteArrayView head, QByteArrayView signature, qsizetype at = 0)
{
    return head.size() >= at + signature.size() && head.sliced(at, signature.size()) == signature;
}

}  // namespace

ImageFormatSniffer::Format ImageFormatSniffer::detect(QByteArrayView head)
{
    if (startsWith(head, "\xFF\xD8\xFF"))
        return Format::Jpeg;
    if (startsWith(head, "\x89PNG\r\n\x1A\n"))
        return Format::Png;
    // The length is given because a view made from a plain literal ends at its first NUL: "MM\0*"
    // would shrink to "MM" and match far too much.
    if (startsWith(head, QByteArrayView("II*\0", 4)) ||
        startsWith(head, QByteArrayView("MM\0*", 4)) ||
        startsWith(head, QByteArrayView("II+\0", 4)) ||
        startsWith(head, QByteArrayView("MM\0+", 4)))
        return Format::Tiff;
    if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a"))
        return Format::Gif;
    // Two letters are weak evidence, so at least the 14 bytes of a BMP file header must be there
    // too.
    if (startsWith(head, "BM") && head.size() >= 14)
        return Format::Bmp;
    // Bytes 4 to 7 hold the RIFF size and are skipped; other RIFF files, such as WAV, do not
    // match.
    if (startsWith(head, "RIFF") && startsWith(head, "WEBP", 8))
        return Format::WebP;
    // The box size comes before "ftyp" and the major brand after it, at byte 8. An unlisted brand,
    // as in many MP4 files, falls through to the PDF search.
    if (startsWith(head, "ftyp", 4)) {
        for (const char* brand :
             {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif"}) {
            if (startsWith(head, brand, 8))
                return Format::Heif;
        }
    }
    // Readers accept a PDF header anywhere in the first KiB.
    if (head.first(std::min<qsizetype>(head.size(), 1024)).indexOf(QByteArrayView("%PDF-")) >= 0)
        return Format::Pdf;
    return Format::Unknown;
}

ImageFormatSniffer::Format ImageFormatSniffer::detectFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Format::Unknown;
    return detect(file.read(1024));
}

QString ImageFormatSniffer::name(Format format)
{
    switch (format) {
    case Format::Jpeg:
        return QStringLiteral("JPEG");
    case Format::Png:
        return QStringLiteral("PNG");
    case Format::Tiff:
        return QStringLiteral("TIFF");
    case Format::Pdf:
        return QStringLiteral("PDF");
    case Format::Gif:
        return QStringLiteral("GIF");
    case Format::Bmp:
        return QStringLiteral("BMP");
    case Format::WebP:
        return QStringLiteral("WebP");
    case Format::Heif:
        return QStringLiteral("HEIF");
    case Format::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

}  // namespace qrvn::platform
