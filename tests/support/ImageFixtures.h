#pragma once

#include <QByteArray>
#include <QColor>
#include <QIODevice>
#include <QList>
#include <QString>

namespace qrvn::test {

// Builds the TIFF structure of an EXIF block (header and IFD0, values after the directory)
// by hand, in either byte order, so that tests control every byte a reader sees.
class ExifBuilder
{
public:
    explicit ExifBuilder(bool bigEndian = false) : m_bigEndian(bigEndian) {}

    ExifBuilder& rational(quint16 tag, quint32 numerator, quint32 denominator);
    ExifBuilder& shortValue(quint16 tag, quint16 value);
    // ASCII; the NUL terminator is added (pass embedded NULs for two-part values).
    ExifBuilder& ascii(quint16 tag, const QByteArray& text);
    // An entry whose value field holds `valueField` as given (an offset or inline bytes).
    ExifBuilder& rawEntry(quint16 tag, quint16 type, quint32 count, quint32 valueField);

    QByteArray tiff() const;  // "II*\0"/"MM\0*" + IFD0 at offset 8
    QByteArray app1() const { return QByteArray("Exif\0\0", 6) + tiff(); }

private:
    struct Entry
    {
        quint16 tag;
        quint16 type;
        quint32 count;
        QByteArray data;  // value bytes, already in the block's byte order
        bool raw = false;
        quint32 valueField = 0;
    };
    QByteArray u16(quint16 v) const;
    QByteArray u32(quint32 v) const;

    bool m_bigEndian;
    QList<Entry> m_entries;
};

// A JPEG written by libjpeg: `fill` with a black block over the top-left quarter.
struct JpegFixture
{
    enum class Colour { Gray, Rgb, CmykAdobe, CmykPlain, Ycck };

    int width = 64;
    int height = 48;
    Colour colour = Colour::Rgb;
    QColor fill = QColor(200, 100, 50);
    int quality = 95;
    bool progressive = false;
    int jfifUnit = -1;  // -1: no JFIF marker; else 0, 1 (inch) or 2 (cm)
    int jfifX = 72;
    int jfifY = 72;
    QByteArray app1;  // written as an APP1 segment when not empty
};
// CmykAdobe stores inverted samples (255 = no ink) with an Adobe marker, as Photoshop
// does; CmykPlain stores plain ink values without one; Ycck is Adobe-style YCCK.
QByteArray jpegBytes(const JpegFixture& fixture);
QString makeJpeg(const QString& path, const JpegFixture& fixture = {});

// A JPEG's marker segments up to and including the first SOS (marker byte, data).
struct JpegSegment
{
    int marker = 0;  // 0xC0 for SOF0, 0xC4 for DHT, ...
    QByteArray data;
};
QList<JpegSegment> jpegSegments(const QByteArray& jpeg);
// `jpeg` (baseline) with the size its frame header states replaced; the data stays.
QByteArray withStatedSize(QByteArray jpeg, int width, int height);

// A PNG written by libpng with a known sample pattern (see sample()).
struct PngFixture
{
    enum class Colour { Gray, GrayAlpha, Rgb, RgbAlpha, Palette };

    int width = 16;
    int height = 12;
    Colour colour = Colour::Rgb;
    int bitDepth = 8;
    bool interlaced = false;
    // tRNS: palette index 0 fully transparent; for gray/RGB the key colour of sample()
    // at (0, 0).
    bool transparencyChunk = false;
    quint32 pixelsPerMetre = 0;  // pHYs; 0 writes none

    // The stored sample at (x, y) of `channel` (for Palette: the index), at bitDepth.
    int sample(int x, int y, int channel) const;
    // The four palette entries of Palette fixtures.
    static QColor paletteColour(int index);
};
QByteArray pngBytes(const PngFixture& fixture);
QString makePng(const QString& path, const PngFixture& fixture = {});
// A white 1-bit gray PNG of any size, written a row at a time: a picture of 30000 x 30000
// pixels makes a file of a few hundred kilobytes and costs the test one row of memory.
QString makeBlankPng(const QString& path, int width, int height);

// A write-only device that takes `capacity` bytes and then refuses every write, like a
// disk that fills up.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 capacity);
    const QByteArray& written() const { return m_written; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    qint64 m_capacity;
    QByteArray m_written;
};

}  // namespace qrvn::test
