#include "platform/worker/SharedImage.h"

#include "platform/system/SharedMemory.h"

namespace qrvn::platform {

namespace {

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
    header->width = image.width();
    header->height = image.height();
    header->format = image.format();
    header->bytesPerLine = qint32(image.bytesPerLine());
    header->dotsPerMeterX = image.dotsPerMeterX();
    header->dotsPerMeterY = image.dotsPerMeterY();
    header->colorTable = image.colorTable();
    return SharedMemory::createFrom(image.constBits(), image.sizeInBytes());
}

QImage SharedImage::adopt(int fd, const ImageHeader& header)
{
    if (header.width < 1 || header.height < 1 || header.format <= QImage::Format_Invalid ||
        header.format >= QImage::NImageFormats)
        return {};
    const auto format = QImage::Format(header.format);
    const qint64 bitsPerLine = qint64(header.width) * QImage::toPixelFormat(format).bitsPerPixel();
    // QImage takes outside memory only with 32-bit aligned scan lines.
    if (header.bytesPerLine % 4 != 0 || qint64(header.bytesPerLine) * 8 < bitsPerLine)
        return {};
    if (header.colorTable.size() > 256)
        return {};
    const qint64 size = qint64(header.bytesPerLine) * header.height;
    void* address = SharedMemory::map(fd, size);
    if (!address)
        return {};
    auto* mapping = new Mapping{address, size};
    QImage image(static_cast<uchar*>(address), header.width, header.height, header.bytesPerLine,
                 format, unmapImage, mapping);
    if (image.isNull()) {
        unmapImage(mapping);
        return {};
    }
    if (isIndexed(format) && !header.colorTable.isEmpty())
        image.setColorTable(header.colorTable);
    image.setDotsPerMeterX(header.dotsPerMeterX);
    image.setDotsPerMeterY(header.dotsPerMeterY);
    return image;
}

}  // namespace qrvn::platform
