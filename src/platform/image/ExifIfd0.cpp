#include "platform/image/ExifIfd0.h"

#include <QStringDecoder>
#include <QStringList>

namespace qrvn::platform {

namespace {

constexpr quint16 kTagXResolution = 282;
constexpr quint16 kTagYResolution = 283;
constexpr quint16 kTagResolutionUnit = 296;
constexpr quint16 kTagCopyright = 33432;

enum TiffType : quint16 { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, Undefined = 7 };

// Bounds-checked reads in the block's byte order. Every accessor returns false instead of
// reading past the end.
class TiffBytes
{
public:
    TiffBytes(QByteArrayView data, bool bigEndian) : m_data(data), m_bigEndian(bigEndian) {}

    bool has(quint64 offset, quint64 length) const
    {
        // Comparing with the remaining size avoids offset + length, which could wrap round for
        // large values and pass the check.
        const auto size = quint64(m_data.size());
        return offset <= size && length <= size - offset;
    }
    bool u16(quint64 offset, quint16& out) const
    {
        if (!has(offset, 2))
            return false;
        const auto* p = reinterpret_cast<const uchar*>(m_data.data()) + offset;
        out = m_bigEndian ? quint16(p[0] << 8 | p[1]) : quint16(p[1] << 8 | p[0]);
        return true;
    }
    bool u32(quint64 offset, quint32& out) const
    {
        if (!has(offset, 4))
            return false;
        const auto* p = reinterpret_cast<const uchar*>(m_data.data()) + offset;
        out = m_bigEndian ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                          : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
        return true;
    }
    QByteArrayView bytes(quint64 offset, quint64 length) const
    {
        return has(offset, length) ? m_data.sliced(qsizetype(offset), qsizetype(length))
                                   : QByteArrayView();
    }

private:
    QByteArrayView m_data;
    bool m_bigEndian;
};

struct Entry
{
    quint16 tag = 0;
    quint16 type = 0;
    quint32 count = 0;
    quint64 valueOffset = 0;  // where the value starts in the block
};

// Bytes per value; 0 marks a type that parse() skips.
quint64 typeSize(quint16 type)
{
    switch (type) {
    case Byte:
    case Ascii:
    case Undefined:
        return 1;
    case Short:
        return 2;
    case Long:
        return 4;
    case Rational:
        return 8;
    default:
        return 0;
    }
}

// A wrong type, an empty entry or a zero denominator gives 0, the same value as an absent
// resolution.
double readRational(const TiffBytes& in, const Entry& e)
{
    quint32 num = 0, den = 0;
    if (e.type != Rational || e.count < 1 || !in.u32(e.valueOffset, num) ||
        !in.u32(e.valueOffset + 4, den) || den == 0)
        return 0;
    return double(num) / double(den);
}

// The unit's value, or -1 when the entry holds none that is usable.
int readUnit(const TiffBytes& in, const Entry& e)
{
    // Stays 0 when the type is wrong or the read fails, so those cases fall outside 1 to 3 and
    // give -1.
    quint32 v = 0;
    if (e.count >= 1 && e.type == Short) {
        quint16 s = 0;
        if (in.u16(e.valueOffset, s))
            v = s;
    } else if (e.count >= 1 && e.type == Long) {
        in.u32(e.valueOffset, v);
    }
    return v >= 1 && v <= 3 ? int(v) : -1;
}

QString decodeText(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call, so such text falls back to Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

QString readCopyright(const TiffBytes& in, const Entry& e)
{
    if (e.type != Ascii && e.type != Byte && e.type != Undefined)
        return QString();
    const QByteArrayView raw = in.bytes(e.valueOffset, e.count);
    QStringList parts;
    // The NUL that ends the text leaves an empty last part, which the blank test drops: "A", NUL,
    // "B", NUL becomes "A; B".
    for (QByteArrayView part : QByteArray::fromRawData(raw.data(), raw.size()).split('\0')) {
        const QString text = decodeText(part);
        if (!text.trimmed().isEmpty())
            parts << text;
    }
    // Present but blank: an empty, non-null text.
    return parts.isEmpty() ? QString(QLatin1String("")) : parts.join(QStringLiteral("; "));
}

// Unit 0 (absent) counts as inches, while 1 and -1 give 0. A value of 118 per centimetre becomes
// 299.72 dpi.
double toDpi(double value, int unit)
{
    if (value <= 0)
        return 0;
    switch (unit) {
    case 0:
    case 2:
        return value;
    case 3:
        return value * 2.54;
    default:
        return 0;
    }
}

}  // namespace

double ExifIfd0::xDpi() const
{
    return toDpi(xResolution, resolutionUnit);
}

double ExifIfd0::yDpi() const
{
    return toDpi(yResolution, resolutionUnit);
}

QByteArrayView ExifIfd0::tiffFromApp1(QByteArrayView app1)
{
    // "Exif" then two padding bytes, which some writers fill with 0xFF instead of NUL.
    if (app1.size() < 6 || !app1.startsWith("Exif") || (app1[4] != '\0' && app1[4] != '\xFF'))
        return QByteArrayView();
    return app1.sliced(6);
}

ExifIfd0 ExifIfd0::parse(QByteArrayView tiff)
{
    ExifIfd0 result;
    if (tiff.size() < 8)
        return result;
    bool bigEndian = false;
    // The length is given because the signature contains a NUL, which would otherwise end the
    // literal early.
    if (tiff.startsWith(QByteArrayView("MM\0*", 4)))
        bigEndian = true;
    else if (!tiff.startsWith(QByteArrayView("II*\0", 4)))
        return result;
    const TiffBytes in(tiff, bigEndian);

    quint32 ifdOffset = 0;
    quint16 entryCount = 0;
    // The header fills the first 8 bytes, so a directory offset below 8 would overlap it.
    if (!in.u32(4, ifdOffset) || ifdOffset < 8 || !in.u16(ifdOffset, entryCount))
        return result;
    // Set before the entries are read: an empty or cut-off directory still counts as valid.
    result.valid = true;

    const quint64 firstEntry = quint64(ifdOffset) + 2;
    for (quint32 i = 0; i < entryCount; ++i) {
        const quint64 at = firstEntry + quint64(i) * 12;
        if (!in.has(at, 12))
            break;  // a truncated directory: keep what was read
        Entry e;
        quint32 offsetField = 0;
        // The results of these four reads can be ignored because all 12 bytes were checked just
        // above.
        in.u16(at, e.tag);
        in.u16(at + 2, e.type);
        in.u32(at + 4, e.count);
        in.u32(at + 8, offsetField);
        // At most 8 times a 32-bit count, so the product cannot overflow 64 bits.
        const quint64 length = typeSize(e.type) * quint64(e.count);
        if (typeSize(e.type) == 0)
            continue;
        // Values of up to four bytes sit in the entry itself.
        e.valueOffset = length <= 4 ? at + 8 : quint64(offsetField);
        // A value outside the block costs only its own entry; the ones after it are still read.
        if (!in.has(e.valueOffset, length))
            continue;
        // When a tag occurs twice the later entry wins, even if its reader returns the fallback
        // value.
        switch (e.tag) {
        case kTagXResolution:
            result.xResolution = readRational(in, e);
            break;
        case kTagYResolution:
            result.yResolution = readRational(in, e);
            break;
        case kTagResolutionUnit:
            result.resolutionUnit = readUnit(in, e);
            break;
        case kTagCopyright:
            result.copyright = readCopyright(in, e);
            break;
        default:
            break;
        }
    }
    return result;
}

}  // namespace qrvn::platform
