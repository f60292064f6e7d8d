/*
 * Copies the EXIF, IPTC and XMP of one JPEG into another that holds none yet, aiming at the result
 * exiftool would write, and answers NotCovered for input it does not reproduce. TagBlockCopy::copy
 * wraps copyInto with reading and replacing the target file; copyInto works in memory. scanJpeg
 * cuts both files into segments, sourceSegments picks the source's blocks, Exiv2 decodes them,
 * blocksFor turns them into a Blocks, and writeBlocks splices that into the target. Segments and
 * views are offsets and pointers into the byte arrays, so those arrays have to outlive them.
 * Refusal works by allow-lists: a segment or tag that no branch names stops the copy instead of
 * being dropped silently.
 */
#include "platform/metadata/TagBlockCopy.h"

#include "platform/metadata/MakerNoteCopy.h"

#include "platform/system/AppInfo.h"
#include "platform/system/AtomicReplace.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

// Exiv2 0.27 hands out its objects in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace qrvn::platform {

namespace {

using Result = TagBlockCopy::Result;
using Outcome = TagBlockCopy::Outcome;

// For input that is declined before a new version is built. Errors while building or writing that
// version are reported as Failed instead.
Result notCovered(const QString& why)
{
    return {Outcome::NotCovered, why};
}

// The lengths are given explicitly because the identifiers include their terminating NUL bytes,
// which a length taken from the C string would leave out. These sizes also serve as the number of
// bytes to skip to reach the block itself.
const QByteArrayView JfifId("JFIF\0", 5);
const QByteArrayView ExifId("Exif\0\0", 6);
const QByteArrayView XmpId("http://ns.adobe.com/xap/1.0/\0", 29);
const QByteArrayView PhotoshopId("Photoshop 3.0\0", 14);

// One marker segment before the picture data: its marker and its payload (after the
// length field).
struct Segment
{
    // The second marker byte, without its leading 0xFF: 0xE1 for APP1.
    uchar marker = 0;
    // Counted from the start of the file. The 0xFF, the marker and the two length bytes take the
    // four bytes before it, so the segment itself starts at offset - 4.
    qsizetype offset = 0;
    qsizetype length = 0;
};

// The segments of a JPEG file up to its first scan, and the frame's layout.
struct JpegLayout
{
    // Set only when the scan reached a start of scan after a frame with a nonzero width. While it
    // is false, segments may hold a partial list, so callers test it before they rely on the
    // layout.
    bool valid = false;
    std::vector<Segment> segments;
    int precision = 0;
    int width = 0;
    int height = 0;
    std::vector<std::pair<int, int>> sampling;  // per component, horizontal and vertical

    // The view points into `bytes` and owns nothing. `s` must come from a scan of these same
    // bytes, since sliced() relies on the range that scanJpeg checked.
    QByteArrayView payload(const QByteArray& bytes, const Segment& s) const
    {
        return QByteArrayView(bytes).sliced(s.offset, s.length);
    }
};

// JPEG stores its numbers with the high byte first: 0x01 0x2C gives 300. The caller makes sure
// that two bytes can be read.
int be16(const uchar* d)
{
    return (d[0] << 8) | d[1];
}

// Other frame types, such as lossless 0xC3, do not count. A file with only such a frame leaves the
// width at 0, and scanJpeg then reports it as not valid.
bool isFrame(uchar marker)
{
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
}

// Tables, restart interval and baseline, extended or progressive frames: what a JPEG
// writer puts in and exiftool neither reads tags from nor writes.
bool isCodingSegment(uchar marker)
{
    return marker == 0xDB || marker == 0xC4 || marker == 0xDD || isFrame(marker);
}

// Walks the marker segments from the start of the image to the first scan without looking at the
// compressed data. Each early return leaves `valid` false, so a truncated or malformed file looks
// the same to the callers as one that is no JPEG at all.
JpegLayout scanJpeg(const QByteArray& bytes)
{
    JpegLayout layout;
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return layout;
    qsizetype pos = 2;
    for (;;) {
        if (pos >= n || d[pos] != 0xFF)
            return layout;
        // A marker may be preceded by any number of 0xFF fill bytes, so the marker is the first
        // byte that differs.
        while (pos < n && d[pos] == 0xFF)
            ++pos;
        // The marker and its two length bytes must all lie within the file before they are read
        // below.
        if (pos + 3 > n)
            return layout;
        const uchar marker = d[pos++];
        if (marker == 0xDA) {
            layout.valid = layout.width > 0;
            return layout;
        }
        const qsizetype length = be16(d + pos);
        // The length counts its own two bytes, so less than 2 is malformed. Markers 0x01 and 0xD0
        // to 0xD9 stand alone without a length, so the two bytes just read would mean nothing for
        // them.
        if (length < 2 || pos + length > n || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9))
            return layout;
        const Segment s{marker, pos + 2, length - 2};
        layout.segments.push_back(s);
        if (isFrame(marker)) {
            const uchar* f = d + s.offset;
            // The frame header has six fixed bytes, the last being the component count, then three
            // bytes per component. The first test has to come first, as it makes reading f[5]
            // valid. Three components need 6 + 3 * 3 = 15 bytes.
            if (s.length < 6 || s.length < 6 + 3 * qsizetype(f[5]))
                return layout;
            layout.precision = f[0];
            layout.height = be16(f + 1);
            layout.width = be16(f + 3);
            // The second byte of each component holds the horizontal factor in its high half and
            // the vertical one in its low half: 0x21 gives the pair (2, 1).
            for (int c = 0; c < f[5]; ++c)
                layout.sampling.emplace_back(f[7 + 3 * c] >> 4, f[7 + 3 * c] & 0x0F);
        }
        pos += length;
    }
}

// A JFIF header without a thumbnail; null otherwise.
const Segment* jfifOf(const JpegLayout& layout, const QByteArray& bytes, const Segment& s)
{
    const QByteArrayView p = layout.payload(bytes, s);
    if (s.marker != 0xE0 || p.size() < 14 || !p.startsWith(JfifId) || p[12] != 0 || p[13] != 0)
        return nullptr;
    return &s;
}

// A Photoshop segment that holds only IPTC data and its digest; `iptc` gets the IPTC data.
bool onlyIptcResources(QByteArrayView p, QByteArrayView& iptc)
{
    p = p.sliced(PhotoshopId.size());
    while (!p.isEmpty()) {
        // Seven bytes cover the signature, the two id bytes and the length of the name, which are
        // read next.
        if (p.size() < 7 || !p.startsWith("8BIM"))
            return false;
        const auto* d = reinterpret_cast<const uchar*>(p.data());
        const int id = be16(d + 4);
        // The length byte and the name together are rounded up to an even size: an empty name
        // takes 2 bytes, so `at` is 8, and a name of 3 characters takes 4, so `at` is 10.
        qsizetype at = 6 + ((1 + d[6] + 1) & ~1);  // the name, padded to an even length
        if (at + 4 > p.size())
            return false;
        const qsizetype size =
            (qsizetype(d[at]) << 24) | (d[at + 1] << 16) | (d[at + 2] << 8) | d[at + 3];
        const qsizetype data = at + 4;
        // Data of an odd size is followed by a padding byte that `size` does not count: 5 bytes of
        // data advance by 6.
        at = data + ((size + 1) & ~1);
        if ((id != 0x0404 && id != 0x0425) || size < 0 || data + size > p.size())
            return false;
        if (id == 0x0404)
            iptc = p.sliced(data, size);
        // The last resource may lack its padding byte, which would put `at` one past the end; the
        // minimum keeps sliced() in range.
        p = p.sliced(std::min(at, p.size()));
    }
    return true;
}

// What of the source's segments exiftool would copy from: everything else refuses.
struct SourceSegments
{
    // Points into the segments of the scanned layout, while the three views below point into the
    // file's bytes. Both must live as long as this struct is used. An empty view means that there
    // is no such block, or an empty one.
    const Segment* jfif = nullptr;
    QByteArrayView exif;  // the TIFF structure
    QByteArrayView xmp;   // the packet
    QByteArrayView iptc;  // the IPTC datasets
};

// Sorts each segment into one of the known kinds and gives up at the first that fits none, such as
// a comment, a colour profile or an APP1 with another identifier. On failure `why` holds the
// reason for the caller's result.
std::optional<SourceSegments> sourceSegments(const JpegLayout& layout, const QByteArray& bytes,
                                             QString& why)
{
    SourceSegments found;
    int exif = 0, xmp = 0, photoshop = 0;
    for (const Segment& s : layout.segments) {
        const QByteArrayView p = layout.payload(bytes, s);
        if (isCodingSegment(s.marker))
            continue;
        // Only the first JFIF header is taken. A second one matches no branch and ends in the
        // refusal below.
        if (s.marker == 0xE0 && !found.jfif && jfifOf(layout, bytes, s)) {
            found.jfif = &s;
        } else if (s.marker == 0xE1 && p.startsWith(ExifId)) {
            found.exif = p.sliced(ExifId.size());
            ++exif;
        } else if (s.marker == 0xE1 && p.startsWith(XmpId)) {
            found.xmp = p.sliced(XmpId.size());
            ++xmp;
        } else if (s.marker == 0xED && p.startsWith(PhotoshopId) &&
                   onlyIptcResources(p, found.iptc)) {
            ++photoshop;
        } else {
            why = QStringLiteral("the source holds a segment 0xFF%1").arg(s.marker, 2, 16);
            return std::nullopt;
        }
    }
    // Each block has one view, which a second segment of the same kind would have overwritten.
    // Counting them turns that into a refusal instead of losing the first.
    if (exif > 1 || xmp > 1 || photoshop > 1) {
        why = QStringLiteral("the source holds a block twice");
        return std::nullopt;
    }
    return found;
}

// The resolution exiftool writes into both the JFIF header and IFD0, with IFD0's unit
// (2 inches, 3 centimetres).
struct Density
{
    int unit = 0;
    quint32 x = 0;
    quint32 y = 0;
    bool operator==(const Density&) const = default;
};

// The value has to fit the 16-bit density field of the JFIF header and survive there without
// rounding. 720000/10000 gives 72, while 725/10 leaves a remainder and is rejected, as are zero,
// negative and multiple values.
std::optional<quint32> wholeNumber(const Exiv2::Exifdatum& d)
{
    if (d.count() != 1)
        return std::nullopt;
    const Exiv2::Rational r = d.toRational(0);
    if (r.second <= 0 || r.first <= 0 || r.first % r.second != 0 || r.first / r.second > 65535)
        return std::nullopt;
    return quint32(r.first / r.second);
}

// `present` separates the two reasons for an empty result: false means that the source has none of
// the three tags and the JFIF header may supply the density, true means that the tags are
// incomplete or not plain, which blocksFor refuses.
std::optional<Density> exifDensity(const Exiv2::ExifData& exif, bool& present)
{
    const auto x = exif.findKey(Exiv2::ExifKey("Exif.Image.XResolution"));
    const auto y = exif.findKey(Exiv2::ExifKey("Exif.Image.YResolution"));
    const auto unit = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
    const int count = int(x != exif.end()) + int(y != exif.end()) + int(unit != exif.end());
    present = count > 0;
    if (count != 3)
        return std::nullopt;
    const auto xv = wholeNumber(*x);
    const auto yv = wholeNumber(*y);
    const long u = unit->count() == 1 ? unit->toLong(0) : 0;
    if (!xv || !yv || (u != 2 && u != 3))
        return std::nullopt;
    return Density{int(u), *xv, *yv};
}

// Reads the fixed fields after the identifier and version: the unit at byte 7 and the two
// densities at bytes 8 and 10. jfifOf has already checked that the payload has at least 14 bytes.
std::optional<Density> jfifDensity(QByteArrayView jfif)
{
    const auto* d = reinterpret_cast<const uchar*>(jfif.data());
    const int units = d[7];
    // JFIF counts inches as 1 and centimetres as 2, IFD0 as 2 and 3, hence the added one.
    // putDensity takes it off again. Unit 0 gives only an aspect ratio and is rejected below.
    const Density density{units + 1, quint32(be16(d + 8)), quint32(be16(d + 10))};
    if ((units != 1 && units != 2) || density.x == 0 || density.y == 0)
        return std::nullopt;
    return density;
}

// The tags of IFD0 and of the EXIF directory that exiftool copies into the same place.
bool copiedAsIs(const Exiv2::Exifdatum& d)
{
    static const char* const image[] = {
        "Make",     "Model",    "Artist",     "Copyright", "ImageDescription",
        "Software", "DateTime", "Orientation"};
    static const char* const photo[] = {
        "ExposureTime",    "FNumber",          "ExposureProgram",   "ISOSpeedRatings",
        "ExifVersion",     "DateTimeOriginal", "DateTimeDigitized", "ExposureBiasValue",
        "MeteringMode",    "FocalLength",      "FlashpixVersion",   "ColorSpace",
        "PixelXDimension", "PixelYDimension",  "WhiteBalance",      "LensModel"};
    const std::string group = d.groupName();
    const std::string name = d.tagName();
    const auto listed = [&](const auto& names) {
        return std::any_of(std::begin(names), std::end(names),
                           [&](const char* n) { return name == n; });
    };
    return (group == "Image" && listed(image)) || (group == "Photo" && listed(photo));
}

// The GPS tags exiftool copies into the GPS directory as they are.
bool gpsTag(const std::string& name)
{
    static const char* const gps[] = {"GPSVersionID",    "GPSLatitudeRef",     "GPSLatitude",
                                      "GPSLongitudeRef", "GPSLongitude",       "GPSAltitudeRef",
                                      "GPSAltitude",     "GPSTimeStamp",       "GPSDateStamp",
                                      "GPSMapDatum",     "GPSImgDirectionRef", "GPSImgDirection"};
    return std::any_of(std::begin(gps), std::end(gps), [&](const char* n) { return name == n; });
}

// The XMP time exiftool makes of the GPS date and time stamps (empty when there are none);
// false when it is not a plain one: one without the other, or fractions of a second.
bool gpsTimeStamp(const Exiv2::ExifData& exif, QString& time, QString& why)
{
    const auto date = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSDateStamp"));
    const auto clock = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSTimeStamp"));
    if (date == exif.end() && clock == exif.end())
        return true;
    why = QStringLiteral("the source's GPS time is not a plain one");
    if (date == exif.end() || clock == exif.end() || clock->count() != 3)
        return false;
    const QString day = QString::fromStdString(date->toString());
    if (day.size() != 10 || day[4] != QLatin1Char(':') || day[7] != QLatin1Char(':'))
        return false;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        const Exiv2::Rational r = clock->toRational(i);
        // The denominator is tested first, so the remainder and the division never divide by zero.
        // 60 passes because of leap seconds.
        if (r.second <= 0 || r.first < 0 || r.first % r.second != 0 || r.first / r.second > 60)
            return false;
        parts[i] = r.first / r.second;
    }
    time = QStringLiteral("%1-%2-%3T%4:%5:%6Z")
               .arg(day.left(4), day.mid(5, 2), day.mid(8, 2))
               .arg(parts[0], 2, 10, QLatin1Char('0'))
               .arg(parts[1], 2, 10, QLatin1Char('0'))
               .arg(parts[2], 2, 10, QLatin1Char('0'));
    return true;
}

// IFD1 of a JPEG thumbnail, as exiftool copies it: the thumbnail's bytes and resolution.
struct Thumbnail
{
    // blocksFor expects either 0, for no thumbnail, or 6, for a complete one, and refuses a number
    // in between.
    int tags = 0;  // of the six that describe it
    Exiv2::URational x{0, 0};
    Exiv2::URational y{0, 0};
    uint16_t unit = 0;
};

// Takes IFD1's tag `d` into `thumbnail`; false for a tag that is not one of a JPEG
// thumbnail's.
bool thumbnailTag(const Exiv2::Exifdatum& d, Thumbnail& thumbnail)
{
    const std::string name = d.tagName();
    if (d.count() != 1)
        return false;
    // 6 is the value for JPEG compression; a thumbnail stored in another way is not copied.
    if (name == "Compression" && d.toLong(0) != 6)
        return false;
    if (name == "XResolution")
        thumbnail.x = d.toRational(0);
    else if (name == "YResolution")
        thumbnail.y = d.toRational(0);
    else if (name == "ResolutionUnit")
        thumbnail.unit = uint16_t(d.toLong(0));
    else if (name != "Compression" && name != "JPEGInterchangeFormat" &&
             name != "JPEGInterchangeFormatLength")
        return false;
    ++thumbnail.tags;
    return true;
}

// The size is passed separately because the bytes may contain a NUL, as in the four bytes 1, 2, 3,
// 0. The EXIF type must be "undefined" for these tags, which a plain assignment of a string would
// not give.
void addUndefined(Exiv2::ExifData& exif, const char* key, const char* bytes, long size)
{
    Exiv2::DataValue value(Exiv2::undefined);
    value.read(reinterpret_cast<const Exiv2::byte*>(bytes), size);
    exif.add(Exiv2::ExifKey(key), &value);
}

const QString XNs = QStringLiteral("adobe:ns:meta/");
const QString RdfNs = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString DcNs = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString TiffNs = QStringLiteral("http://ns.adobe.com/tiff/1.0/");
const QString ExifNs = QStringLiteral("http://ns.adobe.com/exif/1.0/");
const QString ExifExNs = QStringLiteral("http://cipa.jp/exif/1.0/");

// The XMP properties exiftool adds to what it copies: simple values, ordered arrays and
// texts (a property with a text has no values).
struct XmpProperty
{
    QString ns;
    QString name;
    // Empty means that `text` is written instead. With `array` false only the first value is used,
    // and with `array` true even a single value gets its own rdf:Seq.
    std::vector<long> values;
    bool array = false;
    QString text{};
};

// Copies the Dublin Core properties of the source's packet (every property it holds must
// be one) into `writer`'s open description. Our own reading of the packet, not Exiv2's:
// the XMP toolkit inside Exiv2 runs one thread at a time.
bool copyDublinCore(QByteArrayView packet, QXmlStreamWriter& writer, QString& why)
{
    QXmlStreamReader reader(packet.toByteArray());
    int depth = 0;  // of the element just opened: 1 x:xmpmeta or rdf:RDF, ...
    int rdfDepth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement()) {
            --depth;
            continue;
        }
        if (!reader.isStartElement())
            continue;
        ++depth;
        const QStringView ns = reader.namespaceUri();
        // Until rdf:RDF is found, the one other element allowed is x:xmpmeta as the root.
        if (rdfDepth == 0) {
            if (ns == RdfNs && reader.name() == QLatin1String("RDF"))
                rdfDepth = depth;
            else if (depth != 1 || ns != XNs || reader.name() != QLatin1String("xmpmeta"))
                break;
            continue;
        }
        if (depth == rdfDepth + 1) {
            // A description may carry nothing but an empty rdf:about. Properties written in the
            // short form, as attributes, would otherwise be skipped unnoticed. The description
            // itself is not written, so several of them merge into the one the writer has open.
            const QXmlStreamAttributes attributes = reader.attributes();
            const bool plain = ns == RdfNs && reader.name() == QLatin1String("Description") &&
                               attributes.size() == 1 &&
                               attributes.front().namespaceUri() == RdfNs &&
                               attributes.front().name() == QLatin1String("about") &&
                               attributes.front().value().isEmpty();
            if (!plain)
                break;
            continue;
        }
        if (ns != DcNs)
            break;
        // A whole property, as it stands.
        const int end = depth - 1;
        writer.writeCurrentToken(reader);
        // Copies token by token, including nested lists and their text, until the property's own
        // end tag brings the depth back to that of the description. This loop consumes that end
        // tag, so the outer one does not count it again.
        while (!reader.atEnd() && depth > end) {
            reader.readNext();
            if (reader.isStartElement())
                ++depth;
            else if (reader.isEndElement())
                --depth;
            writer.writeCurrentToken(reader);
        }
    }
    // Malformed XML also ends the loops, since atEnd() is true after an error; hasError() tells it
    // from a complete packet. A packet without rdf:RDF is refused too.
    if (reader.hasError() || !reader.atEnd() || rdfDepth == 0) {
        why = QStringLiteral("the source's XMP holds more than Dublin Core properties");
        return false;
    }
    return true;
}

// The packet exiftool's copy writes: the source's Dublin Core properties and `added`.
std::optional<QByteArray> xmpPacket(QByteArrayView source, const std::vector<XmpProperty>& added,
                                    QString& why)
{
    QByteArray packet;
    QXmlStreamWriter writer(&packet);
    writer.writeProcessingInstruction(
        QStringLiteral("xpacket"),
        QStringLiteral("begin='%1' id='W5M0MpCehiHzreSzNTczkc9d'").arg(QChar(0xFEFF)));
    writer.writeNamespace(XNs, QStringLiteral("x"));
    writer.writeStartElement(XNs, QStringLiteral("xmpmeta"));
    writer.writeAttribute(XNs, QStringLiteral("xmptk"), AppInfo::name());
    // Called while a start tag is still open, writeNamespace declares the prefix on that element:
    // rdf lands on x:xmpmeta, and the prefixes below land on rdf:RDF.
    writer.writeNamespace(RdfNs, QStringLiteral("rdf"));
    writer.writeStartElement(RdfNs, QStringLiteral("RDF"));
    writer.writeNamespace(DcNs, QStringLiteral("dc"));
    writer.writeNamespace(TiffNs, QStringLiteral("tiff"));
    writer.writeNamespace(ExifNs, QStringLiteral("exif"));
    writer.writeNamespace(ExifExNs, QStringLiteral("exifEX"));
    // The namespaces of what a maker note adds, as exiftool names them.
    static const std::pair<QString, QString> makerNoteNs[] = {
        {QStringLiteral("http://ns.adobe.com/exif/1.0/aux/"), QStringLiteral("aux")},
        {QStringLiteral("http://prismstandard.org/namespaces/pmi/2.2/"), QStringLiteral("pmi")},
        {QStringLiteral("http://ns.adobe.com/camera-raw-settings/1.0/"), QStringLiteral("crs")},
        {QStringLiteral("http://ns.adobe.com/xap/1.0/"), QStringLiteral("xmp")}};
    // These are declared only when a property uses them, and it has to happen here, before the
    // description closes the start tag of rdf:RDF.
    for (const auto& [ns, prefix] : makerNoteNs) {
        if (std::any_of(added.begin(), added.end(),
                        [&](const XmpProperty& p) { return p.ns == ns; }))
            writer.writeNamespace(ns, prefix);
    }
    writer.writeStartElement(RdfNs, QStringLiteral("Description"));
    writer.writeAttribute(RdfNs, QStringLiteral("about"), QString());
    if (!source.isEmpty() && !copyDublinCore(source, writer, why))
        return std::nullopt;
    for (const XmpProperty& p : added) {
        // This test comes first because front() below needs at least one value.
        if (p.values.empty()) {
            writer.writeTextElement(p.ns, p.name, p.text);
            continue;
        }
        if (!p.array) {
            writer.writeTextElement(p.ns, p.name, QString::number(p.values.front()));
            continue;
        }
        writer.writeStartElement(p.ns, p.name);
        writer.writeStartElement(RdfNs, QStringLiteral("Seq"));
        for (const long value : p.values)
            writer.writeTextElement(RdfNs, QStringLiteral("li"), QString::number(value));
        writer.writeEndElement();
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeProcessingInstruction(QStringLiteral("xpacket"), QStringLiteral("end='w'"));
    // The segment's length field has 16 bits and counts itself and the 29-byte identifier as well,
    // which leaves at most 65535 - 31 = 65504 bytes for the packet. writeBlocks relies on this
    // limit.
    if (packet.size() + XmpId.size() + 2 > 0xFFFF) {
        why = QStringLiteral("the source's XMP does not fit one segment");
        return std::nullopt;
    }
    return packet;
}

// The EXIF, IPTC and XMP that exiftool writes from the source's blocks, JFIF header and
// frame.
struct Blocks
{
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    QByteArray xmp;
    Density density;
};

// Builds all that will be written without touching the target. Each source tag is copied, moved
// into XMP, left out on purpose or refused; then come the values that are set regardless of the
// source. An empty result comes with the reason in `why`. Exiv2 may throw from here, which
// copyInto catches.
std::optional<Blocks> blocksFor(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc,
                                QByteArrayView sourceXmp, const JpegLayout& layout,
                                const std::optional<Density>& jfif, QString& why)
{
    Blocks out;
    bool exifHasDensity = false;
    const std::optional<Density> fromExif = exifDensity(exif, exifHasDensity);
    // Refused are EXIF tags that are incomplete or not plain, EXIF and JFIF densities that differ,
    // and a source with neither. 300/1 per inch in EXIF and a JFIF header with unit 1 and 300 both
    // become {2, 300, 300} and agree.
    if ((exifHasDensity && !fromExif) || (fromExif && jfif && !(*fromExif == *jfif)) ||
        (!fromExif && !jfif)) {
        why = QStringLiteral("the source's resolution is not a plain one");
        return std::nullopt;
    }
    out.density = fromExif ? *fromExif : *jfif;

    std::optional<long> ycbcrPositioning;
    std::vector<long> components;
    bool exifDirectory = false;
    bool gpsVersion = false, gps = false;
    Thumbnail thumbnail;
    QString interopIndex;
    std::vector<MakerNoteCopy::Promoted> promoted;
    for (const Exiv2::Exifdatum& d : exif) {
        const std::string group = d.groupName();
        const std::string name = d.tagName();
        // The two pointers belong to the old layout and are made anew when Exiv2 encodes the
        // block. The resolution is added again below from out.density, so copying it here would
        // give each tag twice.
        if (group == "Image" && (name == "ExifTag" || name == "GPSTag" || name == "XResolution" ||
                                 name == "YResolution" || name == "ResolutionUnit"))
            continue;
        if ((group == "Photo" && name == "InteroperabilityTag") ||
            (group == "Iop" && name == "InteroperabilityVersion"))
            continue;  // exiftool makes no interoperability directory
        if (group == "Iop" && name == "InteroperabilityIndex") {
            interopIndex = QString::fromStdString(d.toString());
        } else if (group == "Thumbnail" && thumbnailTag(d, thumbnail)) {
            continue;
        } else if (const MakerNoteCopy::Tag t = MakerNoteCopy::take(exif, d, promoted, why);
                   t != MakerNoteCopy::Tag::NotMakerNote) {
            if (t == MakerNoteCopy::Tag::NotKnown)
                return std::nullopt;
            if (Exiv2::ExifTags::isMakerGroup(group))
                out.exif.add(d);
        } else if (group == "GPSInfo" && gpsTag(name)) {
            gps = true;
            gpsVersion = gpsVersion || name == "GPSVersionID";
            out.exif.add(d);
        } else if (group == "Image" && name == "YCbCrPositioning" && d.count() == 1) {
            ycbcrPositioning = d.toLong(0);
        } else if (group == "Photo" && name == "ComponentsConfiguration") {
            for (long i = 0; i < d.count(); ++i)
                components.push_back(d.toLong(i));
        } else if (copiedAsIs(d)) {
            exifDirectory = exifDirectory || group == "Photo";
            out.exif.add(d);
        } else {
            why = QStringLiteral("the source holds %1").arg(QString::fromStdString(d.key()));
            return std::nullopt;
        }
    }
    // What exiftool also writes from the maker note.
    std::vector<MakerNoteCopy::Promoted> promotedXmp;
    // resolve may add to out.exif. A changed count means that the EXIF directory is needed even if
    // the loop copied no Photo tag, and with it the tags that go with that directory.
    const long before = out.exif.count();
    if (!MakerNoteCopy::resolve(exif, promoted, out.exif, promotedXmp, why))
        return std::nullopt;
    exifDirectory = exifDirectory || out.exif.count() != before;
    if (gps && !gpsVersion) {
        why = QStringLiteral("the source's GPS directory has no version");
        return std::nullopt;
    }
    // exiftool joins the GPS date and time into one XMP time.
    QString gpsTime;
    if (!gpsTimeStamp(exif, gpsTime, why))
        return std::nullopt;
    // The picture's bytes come from the source's `exif`, since IFD1's tags were never added to
    // `out.exif`. Both denominators are checked because the resolution is passed on as it stands.
    if (thumbnail.tags != 0) {
        const Exiv2::DataBuf bytes = Exiv2::ExifThumbC(exif).copy();
        if (thumbnail.tags != 6 || bytes.size_ <= 0 || thumbnail.x.second == 0 ||
            thumbnail.y.second == 0) {
            why = QStringLiteral("the source's thumbnail is not a plain JPEG one");
            return std::nullopt;
        }
        Exiv2::ExifThumb(out.exif).setJpegThumbnail(bytes.pData_, bytes.size_, thumbnail.x,
                                                    thumbnail.y, thumbnail.unit);
    }

    // What exiftool gives IFD0 and the EXIF directory when it makes them.
    Exiv2::URationalValue x, y;
    // Written as whole numbers over 1, whatever fraction the source used: 720000/10000 becomes
    // 72/1.
    x.value_.push_back({out.density.x, 1});
    y.value_.push_back({out.density.y, 1});
    out.exif.add(Exiv2::ExifKey("Exif.Image.XResolution"), &x);
    out.exif.add(Exiv2::ExifKey("Exif.Image.YResolution"), &y);
    out.exif["Exif.Image.ResolutionUnit"] = uint16_t(out.density.unit);
    out.exif["Exif.Image.YCbCrPositioning"] = uint16_t(1);
    // Without a Photo tag there is no EXIF directory, and adding these defaults would create one.
    if (exifDirectory) {
        const auto absent = [&](const char* key) {
            return out.exif.findKey(Exiv2::ExifKey(key)) == out.exif.end();
        };
        if (absent("Exif.Photo.ExifVersion"))
            addUndefined(out.exif, "Exif.Photo.ExifVersion", "0232", 4);
        // Needs no check for an existing one, because the loop above sends the source's value to
        // `components` and does not copy it.
        addUndefined(out.exif, "Exif.Photo.ComponentsConfiguration", "\1\2\3\0", 4);
        if (absent("Exif.Photo.FlashpixVersion"))
            addUndefined(out.exif, "Exif.Photo.FlashpixVersion", "0100", 4);
        if (absent("Exif.Photo.ColorSpace"))
            out.exif["Exif.Photo.ColorSpace"] = uint16_t(0xFFFF);
    }

    // The frame's layout, which exiftool reads as tags of the file and writes into XMP.
    std::vector<XmpProperty> added = {
        {TiffNs, QStringLiteral("BitsPerSample"), {layout.precision}, true},
        {TiffNs, QStringLiteral("ImageLength"), {layout.height}},
        {TiffNs, QStringLiteral("ImageWidth"), {layout.width}},
    };
    // Three components count as luma and two chroma channels. Only the luma factors are written,
    // which describes the subsampling just when both chroma factors are 1 by 1: (2, 2), (1, 1),
    // (1, 1) gives 2, 2, that is 4:2:0. A picture with one component gets no such property, and
    // other counts are refused.
    if (layout.sampling.size() == 3) {
        const auto [h, v] = layout.sampling.front();
        for (std::size_t c = 1; c < 3; ++c) {
            if (layout.sampling[c] != std::pair(1, 1)) {
                why = QStringLiteral("the source's chroma sampling is not a plain one");
                return std::nullopt;
            }
        }
        added.push_back({TiffNs, QStringLiteral("YCbCrSubSampling"), {h, v}, true});
    } else if (layout.sampling.size() != 1) {
        why = QStringLiteral("the source has %1 colour components").arg(layout.sampling.size());
        return std::nullopt;
    }
    if (ycbcrPositioning)
        added.push_back({TiffNs, QStringLiteral("YCbCrPositioning"), {*ycbcrPositioning}});
    if (!components.empty())
        added.push_back({ExifNs, QStringLiteral("ComponentsConfiguration"), components, true});
    // IFD0 has no compression of its own: exiftool takes the thumbnail's.
    if (thumbnail.tags != 0)
        added.push_back({TiffNs, QStringLiteral("Compression"), {6}});
    if (!interopIndex.isEmpty())
        added.push_back(
            {ExifExNs, QStringLiteral("InteroperabilityIndex"), {}, false, interopIndex});
    if (!gpsTime.isEmpty())
        added.push_back({ExifNs, QStringLiteral("GPSTimeStamp"), {}, false, gpsTime});
    for (const MakerNoteCopy::Promoted& p : promotedXmp)
        added.push_back({p.xmpNs, p.xmpName, {}, false, p.text});
    std::optional<QByteArray> packet = xmpPacket(sourceXmp, added, why);
    if (!packet)
        return std::nullopt;
    out.xmp = std::move(*packet);

    // IPTC: the common text datasets of the application record, in plain ASCII.
    static const uint16_t datasets[] = {0, 5, 25, 80, 105, 116, 120};
    bool version = false;
    for (const Exiv2::Iptcdatum& d : iptc) {
        const std::string text = d.toString();
        const bool ascii =
            std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
        if (d.record() != 2 || !ascii ||
            std::find(std::begin(datasets), std::end(datasets), d.tag()) == std::end(datasets)) {
            why = QStringLiteral("the source holds %1").arg(QString::fromStdString(d.key()));
            return std::nullopt;
        }
        version = version || d.tag() == 0;
        out.iptc.add(d);
    }
    if (!out.iptc.empty() && !version) {
        why = QStringLiteral("the source's IPTC data has no record version");
        return std::nullopt;
    }
    return out;
}

// The reverse of jfifDensity: unit 2 is stored as 1, and 300 as 0x01 0x2C. Both ways of obtaining
// a Density limit the values to 65535, so two bytes are enough. It overwrites in place, so the
// offsets of the scanned segments stay valid.
void putDensity(QByteArray& bytes, qsizetype jfifOffset, const Density& density)
{
    char* d = bytes.data() + jfifOffset;
    d[7] = char(density.unit - 1);
    d[8] = char(density.x >> 8);
    d[9] = char(density.x & 0xFF);
    d[10] = char(density.y >> 8);
    d[11] = char(density.y & 0xFF);
}

// A file that cannot be opened gives an empty array, which scanJpeg reports as no JPEG, so callers
// need no check of their own.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// call_once lets several threads copy at the same time: the first one does the setup and the
// others wait for it. The mutex is static because Exiv2 keeps its address beyond this call. Muting
// the log applies to the whole process.
void initialiseExiv2()
{
    static std::once_flag once;
    static std::mutex xmpToolkit;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // The XMP toolkit inside Exiv2 is not thread-safe: should Exiv2 ever use it here,
        // it runs under this lock.
        Exiv2::XmpParser::initialize(
            [](void* lock, bool take) {
                auto* m = static_cast<std::mutex*>(lock);
                take ? m->lock() : m->unlock();
            },
            &xmpToolkit);
    });
}

// `targetBytes` with the blocks, into `written`.
Result writeBlocks(QByteArray targetBytes, const Segment& jfif, const Blocks& blocks,
                   QByteArray& written)
{
    putDensity(targetBytes, jfif.offset, blocks.density);
    try {
        auto image =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(targetBytes.constData()),
                                      long(targetBytes.size()));
        image->setExifData(blocks.exif);
        image->setIptcData(blocks.iptc);
        // The packet is ours: Exiv2 writes none.
        image->writeXmpFromPacket(true);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0)
            return {Outcome::Failed, QStringLiteral("cannot read the new version back")};
        const Exiv2::DataBuf buffer = io.read(long(io.size()));
        io.close();
        written = QByteArray(reinterpret_cast<const char*>(buffer.pData_), buffer.size_);
    } catch (const Exiv2::AnyError& e) {
        return {Outcome::Failed, QString::fromStdString(e.what())};
    }
    // The XMP segment goes after the other metadata, before the tables and the frame.
    const JpegLayout layout = scanJpeg(written);
    const auto coding = std::find_if(layout.segments.begin(), layout.segments.end(),
                                     [](const Segment& s) { return isCodingSegment(s.marker); });
    if (!layout.valid || coding == layout.segments.end())
        return {Outcome::Failed, QStringLiteral("Exiv2 wrote no JPEG file")};
    // The length counts its own two bytes but not the marker: a packet of 1000 bytes gives 2 + 29
    // + 1000 = 1031, stored as 0x04 0x07.
    const qsizetype length = 2 + XmpId.size() + blocks.xmp.size();
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += XmpId;
    segment += blocks.xmp;
    // The four bytes before the payload are the marker and the length, so this is where the first
    // coding segment starts.
    written.insert(coding->offset - 4, segment);
    return {Outcome::Copied, QString()};
}

}  // namespace

// The target on disk is not touched until the complete new version exists in memory, and an
// outcome other than Copied is passed on unchanged.
TagBlockCopy::Result TagBlockCopy::copy(const QString& source, const QString& target)
{
    const QFileInfo targetInfo(target);
    // Tested before isFile(), which follows links and would accept a link to a regular file.
    if (targetInfo.isSymLink())
        return {Outcome::Refused, QStringLiteral("%1 is a link: it is not rewritten").arg(target)};
    if (!targetInfo.isFile())
        return notCovered(QStringLiteral("%1 does not exist").arg(target));

    const QString targetPath = targetInfo.absoluteFilePath();
    QByteArray bytes = readAll(targetPath);
    const Result result = copyInto(source, bytes);
    if (result.outcome != Outcome::Copied)
        return result;
    AtomicReplace output(targetPath);
    if (!output.open())
        return {Outcome::Failed, QStringLiteral("cannot write beside %1").arg(target)};
    // The order matters: commit() is reached only after all bytes were written, so a short write
    // does not replace the target.
    if (output.file().write(bytes) != bytes.size() || !output.commit())
        return {Outcome::Failed, QStringLiteral("cannot replace %1").arg(target)};
    return result;
}

// `jpeg` is both input and output. It is assigned only at the very end and only on success, so
// after another outcome the caller still has its original bytes.
TagBlockCopy::Result TagBlockCopy::copyInto(const QString& source, QByteArray& jpeg)
{
    const QByteArray& targetBytes = jpeg;
    const JpegLayout targetLayout = scanJpeg(targetBytes);
    if (!targetLayout.valid)
        return notCovered(QStringLiteral("the target is no JPEG file"));
    // The target may hold one JFIF header without a thumbnail and coding segments, nothing else. A
    // second JFIF header falls to the refusal, since targetJfif is already set. The header is
    // required because the density is written into it.
    const Segment* targetJfif = nullptr;
    for (const Segment& s : targetLayout.segments) {
        if (!targetJfif && jfifOf(targetLayout, targetBytes, s))
            targetJfif = &s;
        else if (!isCodingSegment(s.marker))
            return notCovered(QStringLiteral("the target holds metadata of its own"));
    }
    if (!targetJfif)
        return notCovered(QStringLiteral("the target has no JFIF header"));

    const QByteArray sourceBytes = readAll(source);
    const JpegLayout sourceLayout = scanJpeg(sourceBytes);
    if (!sourceLayout.valid)
        return notCovered(QStringLiteral("the source is no JPEG file"));
    QString why;
    const std::optional<SourceSegments> segments = sourceSegments(sourceLayout, sourceBytes, why);
    if (!segments)
        return notCovered(why);
    const std::optional<Density> jfif =
        segments->jfif ? jfifDensity(sourceLayout.payload(sourceBytes, *segments->jfif))
                       : std::nullopt;
    // A JFIF header with unit 0 or a zero density refuses the source even if its EXIF resolution
    // is usable.
    if (segments->jfif && !jfif)
        return notCovered(QStringLiteral("the source's JFIF header has no plain resolution"));
    // Bytes 5 and 6 hold the JFIF version. The target keeps its own header and only the density in
    // it is changed, so a different version would not be carried over.
    if (segments->jfif && sourceLayout.payload(sourceBytes, *segments->jfif).sliced(5, 2) !=
                              targetLayout.payload(targetBytes, *targetJfif).sliced(5, 2))
        return notCovered(QStringLiteral("the JFIF versions differ"));

    // Has to run before the first use of Exiv2 below, so that its log is already muted while the
    // blocks are decoded.
    initialiseExiv2();
    std::optional<Blocks> blocks;
    try {
        Exiv2::ExifData exif;
        Exiv2::IptcData iptc;
        const auto bytes = [](QByteArrayView block) {
            return reinterpret_cast<const Exiv2::byte*>(block.data());
        };
        // An empty block is not decoded and leaves its container empty, which blocksFor handles
        // like a source without that block. The two parsers report failure differently: EXIF by an
        // invalid byte order, IPTC by a nonzero code.
        if (!segments->exif.isEmpty() &&
            Exiv2::ExifParser::decode(exif, bytes(segments->exif),
                                      uint32_t(segments->exif.size())) == Exiv2::invalidByteOrder)
            return notCovered(QStringLiteral("the source's EXIF block cannot be read"));
        if (!segments->iptc.isEmpty() &&
            Exiv2::IptcParser::decode(iptc, bytes(segments->iptc),
                                      uint32_t(segments->iptc.size())) != 0)
            return notCovered(QStringLiteral("the source's IPTC data cannot be read"));
        blocks = blocksFor(exif, iptc, segments->xmp, sourceLayout, jfif, why);
    } catch (const Exiv2::AnyError& e) {
        return notCovered(QString::fromStdString(e.what()));
    }
    if (!blocks)
        return notCovered(why);
    QByteArray written;
    const Result result = writeBlocks(targetBytes, *targetJfif, *blocks, written);
    if (result.outcome == Outcome::Copied)
        jpeg = std::move(written);
    return result;
}

}  // namespace qrvn::platform

#pragma GCC diagnostic pop
