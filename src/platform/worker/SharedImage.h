#pragma once

#include "platform/system/UniqueFd.h"

#include <QDataStream>
#include <QImage>
#include <QList>

namespace qrvn::platform {

// What describes a picture held in a shared memory block: the block's first
// bytesPerLine * height bytes are its scan lines, as QImage lays them out.
struct ImageHeader
{
    qint32 width = 0;
    qint32 height = 0;
    qint32 format = QImage::Format_Invalid;
    qint32 bytesPerLine = 0;
    qint32 dotsPerMeterX = 0;
    qint32 dotsPerMeterY = 0;
    QList<QRgb> colorTable;
};

QDataStream& operator<<(QDataStream& stream, const ImageHeader& header);
QDataStream& operator>>(QDataStream& stream, ImageHeader& header);

// Pictures handed between processes in shared memory (SharedMemory): the sender copies the
// picture into a new block once, the receiver uses the block in place.
class SharedImage
{
public:
    // A new block holding `image`, described into *header. Invalid for a null image or when
    // no block can be made.
    static UniqueFd share(const QImage& image, ImageHeader* header);
    // Describes `image` into *header.
    static void describe(const QImage& image, ImageHeader* header);

    // The picture that `header` describes in block `fd`, mapped without a copy: the QImage
    // owns the mapping, which goes with its last copy (a change to the picture detaches a
    // shared copy as usual). The descriptor may be closed afterwards. Null when the header
    // makes no sense or the block is too small for it.
    static QImage adopt(int fd, const ImageHeader& header);

    // Whether `header` describes a picture QImage can hold whose bits fit in `size` bytes.
    static bool fits(const ImageHeader& header, qint64 size);
    // The picture `header` describes (fits() already checked) over `bits`, without a copy;
    // `cleanup(info)` runs when its last copy goes, or at once when it cannot be made.
    static QImage over(uchar* bits, const ImageHeader& header, QImageCleanupFunction cleanup,
                       void* info);
};

}  // namespace qrvn::platform
