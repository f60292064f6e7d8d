/*
 * Moves a picture between processes as a block of raw scan lines plus a small header sent
 * separately. The sending side fills the header with describe() and copies the bits with share().
 * The receiving side checks the header with fits(), maps the block and lets over() build a QImage
 * on it, whose cleanup function undoes the mapping. over() checks nothing itself, so fits() has to
 * come first.
 */
#include "platform/worker/SharedImage.h"

#include "platform/system/SharedMemory.h"

namespace qrvn::platform {

namespace {

// What unmapImage() needs once the QImage is gone: the start and the full length of the mapping.
struct Mapping
{
    void* address = nullptr;
    qint64 size = 0;
};

void unmapImage(void* info)
{
    auto* mapping = static_cast<Mapping*>(info);
    SharedMemory::unmap(mapping->address, mapping->size);
    delete mapping;
}

bool isIndexed(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
           format == QImage::Format_Indexed8;
}

}  // namespace

// The fields go in the same order as in operator>> below; a change to one needs the same change in
// the other.
QDataStream& operator<<(QDataStream& stream, const ImageHeader& header)
{
    return stream << header.width << header.height << header.format << header.bytesPerLine
                  << header.dotsPerMeterX << header.dotsPerMeterY << header.colorTable;
}

QDataStream& operator>>(QDataStream& stream, ImageHeader& header)
{
    return stream >> header.width >> header.height >> header.format >> header.bytesPerLine >>
           header.dotsPerMeterX >> header.dotsPerMeterY >> header.colorTable;
}

UniqueFd SharedImage::share(const QImage& image, ImageHeader* header)
{
    if (image.isNull())
        return {};
    describe(image, header);
    return SharedMemory::createFrom(image.constBits(), image.sizeInBytes());
}

void SharedImage::describe(const QImage& image, ImageHeader* header)
{
    header->width = image.width();
    header->height = image.height();
    header->format = image.format();
    header->bytesPerLine = qint32(image.bytesPerLine());
    header->dotsPerMeterX = image.dotsPerMeterX();
    header->dotsPerMeterY = image.dotsPerMeterY();
    header->colorTable = image.colorTable();
}

bool SharedImage::fits(const ImageHeader& header, qint64 size)
{
    // The format's range is checked before the cast, since toPixelFormat() below needs a real
    // format.
    if (header.width < 1 || header.height < 1 || header.format <= QImage::Format_Invalid ||
        header.format >= QImage::NImageFormats || header.colorTable.size() > 256)
        return false;
    const auto format = QImage::Format(header.format);
    // Worked in 64 bits so that large sizes cannot overflow. A width of 10 at 24 bits per pixel
    // needs 240 bits, or 30 bytes, so the shortest line accepted is 32 bytes; five such lines need
    // a block of 160 bytes. A negative bytesPerLine fails the comparison.
    const qint64 bitsPerLine = qint64(header.width) * QImage::toPixelFormat(format).bitsPerPixel();
    // QImage takes outside memory only with 32-bit aligned scan lines.
    return header.bytesPerLine % 4 == 0 && qint64(header.bytesPerLine) * 8 >= bitsPerLine &&
           qint64(header.bytesPerLine) * header.height <= size;
}

QImage SharedImage::over(uchar* bits, const ImageHeader& header, QImageCleanupFunction cleanup,
                         void* info)
{
    const auto format = QImage::Format(header.format);
    QImage image(bits, header.width, header.height, header.bytesPerLine, format, cleanup, info);
    // A null image has not taken charge of `info`, so the cleanup is run by hand; otherwise the
    // mapping or loan behind it would leak.
    if (image.isNull()) {
        cleanup(info);
        return {};
    }
    // The bits were passed as writable and `image` is still the only reference, so setting the
    // table does not make QImage copy them.
    if (isIndexed(format) && !header.colorTable.isEmpty())
        image.setColorTable(header.colorTable);
    image.setDotsPerMeterX(header.dotsPerMeterX);
    image.setDotsPerMeterY(header.dotsPerMeterY);
    return image;
}

QImage SharedImage::adopt(int fd, const ImageHeader& header)
{
    // The product of two 32-bit values fits in 64 bits, so it may be formed before the header is
    // checked. As `size` comes from the header, fits() tests here only whether the header is
    // consistent in itself.
    const qint64 size = qint64(header.bytesPerLine) * header.height;
    if (!fits(header, size))
        return {};
    void* address = SharedMemory::map(fd, size);
    if (!address)
        return {};
    return over(static_cast<uchar*>(address), header, unmapImage, new Mapping{address, size});
}

}  // namespace qrvn::platform
