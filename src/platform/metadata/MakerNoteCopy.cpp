#include "platform/metadata/MakerNoteCopy.h"

#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qrvn::platform {

namespace {

using Promoted = MakerNoteCopy::Promoted;

// The tags of one maker-note directory (by Exiv2's group) that exiftool may also write
// elsewhere.
struct PromotedTags
{
    const char* group;
    std::initializer_list<uint16_t> tags;
};

struct EnumeratedTag
{
    const char* group;
    uint16_t tag;
    const char* target;  // an Exiv2 key; "Xmp." for an XMP tag
    std::initializer_list<std::pair<long, long>> values;
};

#include "platform/metadata/MakerNoteTables.inc"

const QString AuxNs = QStringLiteral("http://ns.adobe.com/exif/1.0/aux/");
const QString PmiNs = QStringLiteral("http://prismstandard.org/namespaces/pmi/2.2/");
const QString CrsNs = QStringLiteral("http://ns.adobe.com/camera-raw-settings/1.0/");
const QString XapNs = QStringLiteral("http://ns.adobe.com/xap/1.0/");

enum class Rule {
    SignedParameter,   // a signed number printed "+1": normal, low or high by its sign
    TextParameter,     // a text such as "NORMAL" or "HARD", read as exiftool reads them
    WhiteBalanceText,  // a text such as "AUTO"
    ColorModeText,     // a text that no XMP colour mode is named like
    Text,              // a text copied into an EXIF text tag
    Iso,               // Nikon's ISO: "0" and the speed
    CanonSerial,       // Canon's serial number, as ten digits on most models
    XmpNumber,
    XmpSequence,  // Sony's sequence number: 0 is "Single"
    XmpAscii,     // four characters (Fujifilm's version)
    NikonLens,    // four rationals, printed as "24-70mm f/2.8"
    NoneIfZero,   // zero prints a word that does not convert; anything else is not known
};

struct Conversion
{
    const char* group;
    uint16_t tag;
    Rule rule;
    const char* target = "";  // an Exiv2 key, or an XMP name for the XMP rules
    const QString* ns = nullptr;
};

const Conversion Conversions[] = {
    {"Canon", 0x0009, Rule::Text, "Exif.Photo.CameraOwnerName"},
    {"Canon", 0x000c, Rule::CanonSerial, "Exif.Photo.BodySerialNumber"},
    {"Canon", 0x0095, Rule::Text, "Exif.Photo.LensModel"},
    {"Nikon3", 0x0002, Rule::Iso, "Exif.Photo.ISOSpeedRatings"},
    {"Nikon3", 0x0003, Rule::ColorModeText},
    {"Nikon3", 0x0005, Rule::WhiteBalanceText, "Exif.Photo.WhiteBalance"},
    {"Nikon3", 0x0006, Rule::TextParameter, "Exif.Photo.Sharpness"},
    {"Nikon3", 0x001d, Rule::Text, "Exif.Photo.BodySerialNumber"},
    {"Nikon3", 0x0084, Rule::NikonLens, "Lens", &AuxNs},
    {"Nikon3", 0x00aa, Rule::TextParameter, "Exif.Photo.Saturation"},
    {"Sony1", 0x2004, Rule::SignedParameter, "Exif.Photo.Contrast"},
    {"Sony1", 0x2005, Rule::SignedParameter, "Exif.Photo.Saturation"},
    {"Sony1", 0x2006, Rule::SignedParameter, "Exif.Photo.Sharpness"},
    {"Sony1", 0xb021, Rule::NoneIfZero},
    {"Sony1", 0xb04a, Rule::XmpSequence, "SequenceNumber", &PmiNs},
    {"Sony2", 0x2004, Rule::SignedParameter, "Exif.Photo.Contrast"},
    {"Sony2", 0x2005, Rule::SignedParameter, "Exif.Photo.Saturation"},
    {"Sony2", 0x2006, Rule::SignedParameter, "Exif.Photo.Sharpness"},
    {"Sony2", 0xb021, Rule::NoneIfZero},
    {"Sony2", 0xb04a, Rule::XmpSequence, "SequenceNumber", &PmiNs},
    {"Panasonic", 0x002b, Rule::XmpNumber, "SequenceNumber", &PmiNs},
    {"Panasonic", 0x0052, Rule::Text, "Exif.Photo.LensSerialNumber"},
    {"Panasonic", 0x00d1, Rule::Iso, "Exif.Photo.ISOSpeedRatings"},
    {"Fujifilm", 0x0000, Rule::XmpAscii, "Version", &CrsNs},
    {"Fujifilm", 0x1101, Rule::XmpNumber, "SequenceNumber", &PmiNs},
    {"Fujifilm", 0x1431, Rule::XmpNumber, "Rating", &XapNs},
};

template <typename Table>
const auto* find(const Table& table, const std::string& group, uint16_t tag)
{
    const auto* end = std::end(table);
    const auto* at = std::find_if(std::begin(table), end, [&](const auto& entry) {
        return group == entry.group && entry.tag == tag;
    });
    return at == end ? nullptr : at;
}

bool mayBePromoted(const std::string& group, uint16_t tag)
{
    for (const PromotedTags& directory : MayBePromoted)
        if (group == directory.group)
            return std::find(directory.tags.begin(), directory.tags.end(), tag) !=
                   directory.tags.end();
    return true;
}

bool knownDirectory(const std::string& group)
{
    return std::any_of(std::begin(MayBePromoted), std::end(MayBePromoted),
                       [&](const PromotedTags& d) { return group == d.group; });
}

// Where the directory of a maker note starts in its block, after the maker's header.
std::optional<long> directoryAt(const std::string& group, const Exiv2::DataBuf& block)
{
    if (group == "Canon" || group == "Sony2")
        return 0;
    if (group == "Nikon3")
        return 18;  // "Nikon" and its version, then a TIFF header of its own
    if (group == "Sony1" || group == "Panasonic")
        return 12;
    if (group == "Fujifilm" && block.size_ >= 12)  // "FUJIFILM" and the offset, little-endian
        return long(block.pData_[8]) | (long(block.pData_[9]) << 8) |
               (long(block.pData_[10]) << 16) | (long(block.pData_[11]) << 24);
    return std::nullopt;
}

// True when Exiv2 read every entry of the maker note's directory (it may leave out one it
// cannot read, which exiftool's copy of the block would keep).
bool readWhole(const Exiv2::ExifData& exif, const Exiv2::Exifdatum& makerNote)
{
    const auto order = exif.findKey(Exiv2::ExifKey("Exif.MakerNote.ByteOrder"));
    if (order == exif.end())
        return false;
    const bool bigEndian = order->toString() == "MM";
    std::string group;
    long read = 0;
    for (const Exiv2::Exifdatum& t : exif) {
        if (!knownDirectory(t.groupName()))
            continue;
        if (!group.empty() && t.groupName() != group)
            return false;  // two directories: not one this copy reads
        group = t.groupName();
        ++read;
    }
    Exiv2::DataBuf block(makerNote.size());
    makerNote.copy(block.pData_, Exiv2::invalidByteOrder);
    const std::optional<long> at = directoryAt(group, block);
    if (!at || *at < 0 || *at + 2 > block.size_)
        return false;
    const Exiv2::byte* count = block.pData_ + *at;
    return read == (bigEndian ? (count[0] << 8) | count[1] : count[0] | (count[1] << 8));
}

Promoted exifNumber(const char* key, long value)
{
    Promoted p;
    p.exifKey = key;
    if (value < 0)
        p.none = true;
    else
        p.number = value;
    return p;
}

Promoted exifText(const char* key, const QString& text)
{
    Promoted p;
    p.exifKey = key;
    p.isText = true;
    p.text = text;
    return p;
}

Promoted xmpText(const Conversion& c, const QString& text)
{
    Promoted p;
    p.xmpNs = *c.ns;
    p.xmpName = QString::fromLatin1(c.target);
    p.isText = true;
    p.text = text;
    return p;
}

// A plain text: printable ASCII, the trailing NULs of the field aside; without spaces at
// either end unless `padded` (for the words read without them).
std::optional<QString> plainText(const Exiv2::Exifdatum& d, bool padded = false)
{
    std::string s = d.toString();
    while (!s.empty() && (s.back() == '\0' || (padded && s.back() == ' ')))
        s.pop_back();
    if (s.empty() || s.front() == ' ' || s.back() == ' ' ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        return std::nullopt;
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// exiftool's reading of a contrast, saturation or sharpness text: normal 0, low or soft 1,
// high or hard 2; -1 when it reads none of them.
long parameterOf(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?=\\d|\\.\\d)\\d*(\\.\\d*)?([Ee]([+-]?\\d+))?$"));
    static const QRegularExpression normal(QStringLiteral("\\bn"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression low(QStringLiteral("\\b(s|l)"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression high(QStringLiteral("\\bh"),
                                         QRegularExpression::CaseInsensitiveOption);
    const bool isNumber = number.match(text).hasMatch();
    const double value = isNumber ? text.toDouble() : 0;
    if (text.contains(normal) || (isNumber && value == 0))
        return 0;
    if (text.contains(low) || (isNumber && value < 0))
        return 1;
    if (text.contains(high) || isNumber)
        return 2;
    return -1;
}

// A rational printed as exiftool prints it, for the plain ones (a whole number or tenths).
std::optional<QString> plainRational(const Exiv2::Rational& r)
{
    if (r.second <= 0 || r.first <= 0 || (qint64(r.first) * 10) % r.second != 0)
        return std::nullopt;
    const qint64 tenths = qint64(r.first) * 10 / r.second;
    return tenths % 10 == 0 ? QString::number(tenths / 10)
                            : QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

// Fills `out` from `d` by `c`; false when the value is not one the rule knows.
bool convert(const Conversion& c, const Exiv2::ExifData& exif, const Exiv2::Exifdatum& d,
             std::vector<Promoted>& out)
{
    const std::string group = d.groupName();
    switch (c.rule) {
    case Rule::SignedParameter: {
        if (d.count() != 1)
            return false;
        const long v = d.toLong(0);
        out.push_back(exifNumber(c.target, v == 0 ? 0 : (v < 0 ? 1 : 2)));
        return true;
    }
    case Rule::TextParameter: {
        const auto text = plainText(d, true);
        if (!text)
            return false;
        out.push_back(exifNumber(c.target, parameterOf(text->trimmed())));
        return true;
    }
    case Rule::WhiteBalanceText: {
        const auto text = plainText(d, true);
        if (!text)
            return false;
        const QString word = text->trimmed().toUpper();
        if (word == QLatin1String("AUTO") || word == QLatin1String("MANUAL")) {
            out.push_back(exifNumber(c.target, word == QLatin1String("AUTO") ? 0 : 1));
            return true;
        }
        // A part of either name would be taken for it.
        if (QStringLiteral("AUTO").contains(word) || QStringLiteral("MANUAL").contains(word))
            return false;
        out.push_back(exifNumber(c.target, -1));
        return true;
    }
    case Rule::ColorModeText: {
        const auto text = plainText(d, true);
        if (!text)
            return false;
        static const char* const names[] = {"Bitmap", "Grayscale",    "Indexed", "RGB",
                                            "CMYK",   "Multichannel", "Duotone", "Lab"};
        const QString word = text->trimmed();
        bool isNumber = false;
        word.toLong(&isNumber);
        return !isNumber && std::none_of(std::begin(names), std::end(names), [&](const char* n) {
            return QString::fromLatin1(n).contains(word, Qt::CaseInsensitive);
        });
    }
    case Rule::Text: {
        const auto text = plainText(d);
        if (!text)
            return false;
        out.push_back(exifText(c.target, *text));
        return true;
    }
    case Rule::Iso: {
        // Nikon's ISO ranks below the EXIF one; Panasonic's above it.
        const bool nikon = group == "Nikon3";
        if (d.count() != (nikon ? 2 : 1) || (nikon && d.toLong(0) != 0))
            return false;
        const long speed = d.toLong(nikon ? 1 : 0);
        if (speed <= 0 || speed > 65535)
            return false;
        if (!nikon || exif.findKey(Exiv2::ExifKey(c.target)) == exif.end())
            out.push_back(exifNumber(c.target, speed));
        return true;
    }
    case Rule::CanonSerial: {
        const auto model = exif.findKey(Exiv2::ExifKey("Exif.Image.Model"));
        const QString modelName =
            model == exif.end() ? QString() : QString::fromStdString(model->toString());
        static const QRegularExpression otherForms(QStringLiteral("EOS D30\\b|EOS-1D"));
        if (d.count() != 1 || modelName.contains(otherForms))
            return false;
        out.push_back(exifText(
            c.target, QStringLiteral("%1").arg(quint32(d.toLong(0)), 10, 10, QLatin1Char('0'))));
        return true;
    }
    case Rule::XmpNumber:
        if (d.count() != 1)
            return false;
        out.push_back(xmpText(c, QString::number(d.toLong(0))));
        return true;
    case Rule::XmpSequence: {
        if (d.count() != 1)
            return false;
        const long v = d.toLong(0);
        if (v != 65535)  // none at all
            out.push_back(xmpText(c, v == 0 ? QStringLiteral("Single") : QString::number(v)));
        return true;
    }
    case Rule::XmpAscii: {
        if (d.count() != 4 || d.typeId() != Exiv2::undefined)
            return false;
        QString text;
        for (long i = 0; i < 4; ++i) {
            const long c = d.toLong(i);
            if (c < '0' || c > '9')
                return false;
            text += QChar(char(c));
        }
        out.push_back(xmpText(c, text));
        return true;
    }
    case Rule::NikonLens: {
        if (d.count() != 4)
            return false;
        QString v[4];
        for (long i = 0; i < 4; ++i) {
            const auto text = plainRational(d.toRational(i));
            if (!text)
                return false;
            v[i] = *text;
        }
        QString lens = v[0];
        if (v[1] != v[0])
            lens += QLatin1Char('-') + v[1];
        lens += QStringLiteral("mm f/") + v[2];
        if (v[3] != v[2])
            lens += QLatin1Char('-') + v[3];
        out.push_back(xmpText(c, lens));
        return true;
    }
    case Rule::NoneIfZero:
        return d.count() == 1 && d.toLong(0) == 0;
    }
    return false;
}

}  // namespace

bool MakerNoteCopy::Promoted::sameValue(const Promoted& other) const
{
    return none == other.none && isText == other.isText && number == other.number &&
           text == other.text;
}

MakerNoteCopy::Tag MakerNoteCopy::take(const Exiv2::ExifData& exif, const Exiv2::Exifdatum& d,
                                       std::vector<Promoted>& promoted, QString& why)
{
    const std::string group = d.groupName();
    if (group == "Photo" && d.tagName() == "MakerNote") {
        // The block as it stood, which Exiv2 writes anew from the tags it read out of it.
        const bool read = readWhole(exif, d);
        if (!read)
            why = QStringLiteral("the source's maker note is not one this copy reads");
        return read ? Tag::Kept : Tag::NotKnown;
    }
    if (group == "MakerNote")  // where the block was and its byte order: Exiv2 redoes them
        return d.tagName() == "Offset" || d.tagName() == "ByteOrder" ? Tag::Kept : Tag::NotKnown;
    if (!Exiv2::ExifTags::isMakerGroup(group))
        return Tag::NotMakerNote;
    why = QStringLiteral("the source holds %1").arg(QString::fromStdString(d.key()));
    // An entry whose value Exiv2 could not read (it keeps it empty), which exiftool's copy
    // of the block would keep as it stands.
    if (!knownDirectory(group) || d.size() == 0)
        return Tag::NotKnown;
    const uint16_t tag = d.tag();
    if (const EnumeratedTag* e = find(EnumeratedTags, group, tag)) {
        if (d.count() != 1)
            return Tag::NotKnown;
        const long raw = d.toLong(0);
        const auto value = std::find_if(e->values.begin(), e->values.end(),
                                        [&](const auto& v) { return v.first == raw; });
        if (value == e->values.end())
            return Tag::NotKnown;
        if (QByteArrayView(e->target).startsWith("Xmp.")) {
            // Only the values that write nothing are taken.
            return value->second < 0 ? Tag::Kept : Tag::NotKnown;
        }
        promoted.push_back(exifNumber(e->target, value->second));
        return Tag::Kept;
    }
    if (const Conversion* c = find(Conversions, group, tag))
        return convert(*c, exif, d, promoted) ? Tag::Kept : Tag::NotKnown;
    return mayBePromoted(group, tag) ? Tag::NotKnown : Tag::Kept;
}

bool MakerNoteCopy::resolve(const Exiv2::ExifData& source, const std::vector<Promoted>& promoted,
                            Exiv2::ExifData& out, std::vector<Promoted>& xmp, QString& why)
{
    for (auto p = promoted.begin(); p != promoted.end(); ++p) {
        const bool clash = std::any_of(promoted.begin(), p, [&](const Promoted& q) {
            return q.exifKey == p->exifKey && q.xmpNs == p->xmpNs && q.xmpName == p->xmpName &&
                   !q.sameValue(*p);
        });
        const bool again = std::any_of(promoted.begin(), p, [&](const Promoted& q) {
            return q.exifKey == p->exifKey && q.xmpNs == p->xmpNs && q.xmpName == p->xmpName;
        });
        if (clash) {
            why = QStringLiteral("the source's maker note holds two values for one tag");
            return false;
        }
        if (again)
            continue;
        if (p->exifKey.empty()) {
            xmp.push_back(*p);
            continue;
        }
        const Exiv2::ExifKey key(p->exifKey);
        const auto own = source.findKey(key);
        if (own != source.end()) {
            const bool same =
                !p->none && (p->isText ? QString::fromStdString(own->toString()) == p->text
                                       : own->count() == 1 && own->toLong(0) == p->number);
            if (!same) {
                why = QStringLiteral("the source's maker note and %1 differ")
                          .arg(QString::fromStdString(p->exifKey));
                return false;
            }
            continue;
        }
        if (p->none)
            continue;
        if (out.findKey(key) != out.end()) {
            why = QStringLiteral("the source's maker note and %1 differ")
                      .arg(QString::fromStdString(p->exifKey));
            return false;
        }
        if (p->isText)
            out[p->exifKey] = p->text.toStdString();
        else
            out[p->exifKey] = uint16_t(p->number);
    }
    return true;
}

}  // namespace qrvn::platform

#pragma GCC diagnostic pop
