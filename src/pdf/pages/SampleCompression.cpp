#include "pdf/pages/SampleCompression.h"

namespace qrvn {

std::optional<QByteArray> deflated(const char* data, qsizetype size)
{
    QByteArray zlib = qCompress(reinterpret_cast<const uchar*>(data), size);
    // qCompress puts the length in 4 bytes before the zlib stream.
    if (zlib.size() <= 4)
        return std::nullopt;
    zlib.remove(0, 4);
    return zlib;
}

}  // namespace qrvn
