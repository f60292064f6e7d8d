#pragma once

#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <vector>

namespace qrvn::platform {

// Shrinks a picture that arrives one row at a time, by area averaging: every output pixel
// is the mean of the source area it covers, partial source pixels weighted by the part
// they cover. Exact integer arithmetic; memory is a few rows of the output, whatever the
// source's size, so a page can be reduced while it is being decoded.
//
// Values are interleaved channels (`channels` per pixel) of up to 16 bits each. The
// output is never larger than the source in either direction.
class BoxReducer
{
public:
    // Called once per output row, in order, with dstWidth * channels values.
    using RowSink = std::function<void(int outY, const quint16* values)>;

    // The largest source, in pixels, whose sums of 16-bit values stay within 64 bits.
    static constexpr qint64 kMaxSourcePixels = qint64(1) << 44;

    // The size a srcWidth x srcHeight picture is reduced to so that its longer side is
    // exactly `maxSide`, the other side in proportion (rounded, at least 1 pixel). A
    // picture that fits keeps its size.
    static QSize reducedSize(qint64 srcWidth, qint64 srcHeight, int maxSide);

    // A sink that stores each output row in row `outY` of `image`: values as 8-bit samples
    // of 1, 3 or 4 channels (Grayscale8, RGB888, RGBA8888 and the like) or, `sixteenBit`, as
    // Grayscale16 (1 channel) or 64-bit RGB(A) pixels (3 channels get an opaque alpha). The
    // image must outlive the reducer.
    static RowSink imageSink(QImage& image, int channels, bool sixteenBit);

    // 1 <= dstWidth <= srcWidth and 1 <= dstHeight <= srcHeight; channels 1 to 4.
    BoxReducer(qint64 srcWidth, qint64 srcHeight, int dstWidth, int dstHeight, int channels,
               RowSink sink);

    // The next source row (srcWidth * channels values). Output rows are handed to the sink
    // as soon as they are complete; the last one during the last source row.
    void addRow(const quint16* values);

    qint64 rowsAdded() const { return m_srcY; }

private:
    void emitRow();

    qint64 m_srcWidth;
    qint64 m_srcHeight;
    int m_dstWidth;
    int m_dstHeight;
    int m_channels;
    RowSink m_sink;

    // Per source column: the output column it starts in and its weight there; the rest
    // of its weight (dstWidth - weight) goes to the next output column.
    std::vector<int> m_column;
    std::vector<quint32> m_columnWeight;

    std::vector<std::uint64_t> m_rowSum;   // the current source row, reduced across
    std::vector<std::uint64_t> m_current;  // output row m_dstY
    std::vector<std::uint64_t> m_next;     // output row m_dstY + 1
    std::vector<quint16> m_out;
    qint64 m_srcY = 0;
    int m_dstY = 0;
};

}  // namespace qrvn::platform
