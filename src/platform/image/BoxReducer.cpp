/*
 * Spreads each source pixel over the output pixels it overlaps, using integer weights, and divides
 * by the source area only when an output row is complete. The constructor works out the column
 * weights once. addRow() then reduces a row across into m_rowSum and shares that between m_current
 * and m_next, and emitRow() rounds, calls the sink and moves down one row. Rows must be added from
 * top to bottom, and a reducer serves one picture because its counters never go back.
 */
#include "platform/image/BoxReducer.h"

#include <QRgba64>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qrvn::platform {

QSize BoxReducer::reducedSize(qint64 srcWidth, qint64 srcHeight, int maxSide)
{
    if (std::max(srcWidth, srcHeight) <= maxSide)
        return QSize(int(srcWidth), int(srcHeight));
    // The longer side becomes maxSide and half the divisor is added to round the other: 4000 x
    // 3000 with maxSide 1000 gives (3000000 + 2000) / 4000 = 750. A 10000 x 3 strip with maxSide
    // 100 would round to 0, so it is raised to 1.
    if (srcWidth >= srcHeight)
        return QSize(maxSide,
                     int(std::max<qint64>(1, (srcHeight * maxSide + srcWidth / 2) / srcWidth)));
    return QSize(int(std::max<qint64>(1, (srcWidth * maxSide + srcHeight / 2) / srcHeight)),
                 maxSide);
}

BoxReducer::RowSink BoxReducer::imageSink(QImage& image, int channels, bool sixteenBit)
{
    return [&image, channels, sixteenBit](int y, const quint16* v) {
        uchar* line = image.scanLine(y);
        const int width = image.width();
        if (!sixteenBit) {
            // Values are narrowed, not scaled, so 8-bit output needs source values of 0 to 255.
            for (int i = 0; i < width * channels; ++i)
                line[i] = uchar(v[i]);
        } else if (channels == 1) {
            std::memcpy(line, v, size_t(width) * sizeof(quint16));
        } else {
            auto* out = reinterpret_cast<QRgba64*>(line);
            for (int x = 0; x < width; ++x, v += channels)
                out[x] = QRgba64::fromRgba64(v[0], v[1], v[2], channels == 4 ? v[3] : 65535);
        }
    };
}

BoxReducer::BoxReducer(qint64 srcWidth, qint64 srcHeight, int dstWidth, int dstHeight, int channels,
                       RowSink sink)
    : m_srcWidth(srcWidth), m_srcHeight(srcHeight), m_dstWidth(dstWidth), m_dstHeight(dstHeight),
      m_channels(channels), m_sink(std::move(sink))
{
    // An output no larger than the source keeps a source pixel from reaching a third output column
    // or row, which the two-way split relies on.
    if (dstWidth < 1 || dstHeight < 1 || dstWidth > srcWidth || dstHeight > srcHeight ||
        channels < 1 || channels > 4)
        throw std::invalid_argument("BoxReducer: bad sizes");
    // Source column x covers [x * dstWidth, (x + 1) * dstWidth) in units where an output
    // column is srcWidth wide; it overlaps at most two output columns.
    m_column.resize(static_cast<size_t>(srcWidth));
    m_columnWeight.resize(static_cast<size_t>(srcWidth));
    for (qint64 x = 0; x < srcWidth; ++x) {
        const qint64 start = x * dstWidth;
        const qint64 column = start / srcWidth;
        const qint64 boundary = (column + 1) * srcWidth;
        m_column[x] = static_cast<int>(column);
        // With srcWidth 5 and dstWidth 2, column 2 starts at 4 and the boundary is 5, so its
        // weight is 1 in output column 0 and the other 1 goes to column 1.
        m_columnWeight[x] =
            static_cast<quint32>(std::min<qint64>(start + dstWidth, boundary) - start);
    }
    // The spare column takes the zero-weight writes that addRow() makes to the right of the last
    // output column.
    const size_t rowValues = static_cast<size_t>(dstWidth + 1) * channels;
    m_rowSum.assign(rowValues, 0);
    m_current.assign(rowValues, 0);
    m_next.assign(rowValues, 0);
    m_out.resize(static_cast<size_t>(dstWidth) * channels);
}

void BoxReducer::addRow(const quint16* values)
{
    if (m_srcY >= m_srcHeight)
        return;
    const int ch = m_channels;
    std::fill(m_rowSum.begin(), m_rowSum.end(), 0);
    for (qint64 x = 0; x < m_srcWidth; ++x) {
        const quint32 a = m_columnWeight[x];
        const quint32 b = static_cast<quint32>(m_dstWidth) - a;
        std::uint64_t* sum = m_rowSum.data() + static_cast<size_t>(m_column[x]) * ch;
        const quint16* v = values + x * ch;
        for (int c = 0; c < ch; ++c) {
            sum[c] += std::uint64_t(v[c]) * a;
            sum[ch + c] += std::uint64_t(v[c]) * b;  // b == 0 unless the pixel straddles
        }
    }

    const qint64 start = m_srcY * m_dstHeight;
    const qint64 boundary = qint64(m_dstY + 1) * m_srcHeight;
    // The same split as for columns, now down the picture: a is the row's share in output row
    // m_dstY, b its share in the next.
    const std::uint64_t a =
        static_cast<std::uint64_t>(std::min<qint64>(start + m_dstHeight, boundary) - start);
    const std::uint64_t b = static_cast<std::uint64_t>(m_dstHeight) - a;
    const size_t n = static_cast<size_t>(m_dstWidth) * ch;
    for (size_t i = 0; i < n; ++i) {
        m_current[i] += m_rowSum[i] * a;
        m_next[i] += m_rowSum[i] * b;
    }
    ++m_srcY;
    // Output row m_dstY is complete once the source has covered its lower edge.
    while (m_dstY < m_dstHeight && m_srcY * m_dstHeight >= qint64(m_dstY + 1) * m_srcHeight)
        emitRow();
}

void BoxReducer::emitRow()
{
    // The weights of one output pixel add up to srcWidth across times srcHeight down, so this
    // division gives the mean; half the area rounds it to nearest.
    const std::uint64_t area = static_cast<std::uint64_t>(m_srcWidth) * m_srcHeight;
    const size_t n = static_cast<size_t>(m_dstWidth) * m_channels;
    for (size_t i = 0; i < n; ++i)
        m_out[i] = static_cast<quint16>((m_current[i] + area / 2) / area);
    m_sink(m_dstY, m_out.data());
    // What the last source row already gave to the next output row becomes the current sum.
    std::swap(m_current, m_next);
    std::fill(m_next.begin(), m_next.end(), 0);
    ++m_dstY;
}

}  // namespace qrvn::platform
