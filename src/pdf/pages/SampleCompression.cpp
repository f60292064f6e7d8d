#include "pdf/pages/SampleCompression.h"

namespace qrvn {

std::optional<QByteArray> deflated(const char* data, qsizetype size)
{
    const QByteArray zlib = qCompress(reinterpret_cast<const uchar*>(data), size);
    // qCompress puts the length in 4 bytes before the zlib stream; the copy is of the
    // stream's own size.
    if (zlib.size() <= 4)
        return std::nullopt;
    return QByteArray(zlib.constData() + 4, zlib.size() - 4);
}

}  // namespace qrvn
