#include "platform/metadata/Rgb48Rewriter.h"

#include "platform/image/TiffWriter.h"
#include "platform/system/AtomicReplace.h"

#include <QFile>
#include <QFileInfo>

#include <Magick++.h>

#include <list>
#include <mutex>

namespace qrvn::platform {

namespace {

void initialiseMagick()
{
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

bool isTiff(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayLiteral("II*\0")) ||
           bytes.startsWith(QByteArrayLiteral("MM\0*")) ||
           bytes.startsWith(QByteArrayLiteral("II+\0")) ||
           bytes.startsWith(QByteArrayLiteral("MM\0+"));
}

// Compressions that TIFF can use for 16-bit RGB; GraphicsMagick reports PackBits as RLE.
Magick::CompressionType rgb48Compression(Magick::CompressionType read)
{
    switch (read) {
    case Magick::UndefinedCompression:
    case Magick::NoCompression:
    case Magick::LZWCompression:
    case Magick::ZipCompression:
    case Magick::RLECompression:
        return read;
    default:
        return Magick::LZWCompression;
    }
}

Rgb48Rewriter::Result failed(const QString& message)
{
    return {Rgb48Rewriter::Outcome::Failed, message};
}

}  // namespace

Rgb48Rewriter::Result Rgb48Rewriter::rewrite(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {Outcome::Missing, QString()};
    // Replace the real file behind a link, so the link stays a link.
    const QString target = info.canonicalFilePath();
    QFile in(target);
    if (!in.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("cannot read %1").arg(path));
    const QByteArray bytes = in.readAll();
    in.close();
    if (!isTiff(bytes))
        return failed(QStringLiteral("%1 is not a TIFF file").arg(path));

    initialiseMagick();
    // GraphicsMagick's loops take as many threads as the calling thread is allowed, and the
    // run already works on one file a core: one thread, on this thread (the limit is kept
    // per thread).
    MagickLib::SetMagickResourceLimit(MagickLib::ThreadsResource, 1);
    // Images go through memory, never through a name, so nothing in the file's name is
    // taken for a format prefix or a frame selection.
    Magick::Blob rewritten;
    try {
        std::list<Magick::Image> images;
        try {
            Magick::readImages(&images,
                               Magick::Blob(bytes.constData(), static_cast<size_t>(bytes.size())));
        } catch (const Magick::Warning&) {
            if (images.empty())
                throw;
        }
        if (images.empty())
            return failed(QStringLiteral("no image could be read from %1").arg(path));
        // Sixteen-bit RGB, twice over for codes that grow it: past what a classic TIFF
        // addresses the file is written as BigTIFF.
        qint64 samples = 0;
        for (const Magick::Image& image : images)
            samples += qint64(image.columns()) * qint64(image.rows()) * 6;
        const bool big = 2 * samples + (1 << 20) > TiffWriter::classicLimit();
        for (Magick::Image& image : images) {
            // compressType() answers the write option; the image holds what was read.
            const Magick::CompressionType compression =
                rgb48Compression(image.constImage()->compression);
            image.type(Magick::TrueColorType);
            image.depth(16);
            image.compressType(compression);
            image.magick(big ? "BIGTIFF" : "TIFF");
        }
        try {
            Magick::writeImages(images.begin(), images.end(), &rewritten, true);
        } catch (const Magick::Warning&) {
            if (rewritten.length() == 0)
                throw;
        }
    } catch (const std::exception& e) {
        return failed(
            QStringLiteral("cannot rewrite %1: %2").arg(path, QString::fromLocal8Bit(e.what())));
    }
    if (rewritten.length() == 0)
        return failed(QStringLiteral("cannot rewrite %1").arg(path));

    AtomicReplace out(target);
    if (!out.open())
        return failed(QStringLiteral("cannot write beside %1").arg(path));
    const auto length = static_cast<qint64>(rewritten.length());
    if (out.file().write(static_cast<const char*>(rewritten.data()), length) != length ||
        !out.commit())
        return failed(QStringLiteral("cannot write %1").arg(path));
    return {Outcome::Rewritten, QString()};
}

}  // namespace qrvn::platform
