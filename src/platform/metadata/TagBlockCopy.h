#pragma once

#include <QString>

namespace qrvn::platform {

// Copies a JPEG picture's EXIF, IPTC and XMP blocks into a JPEG file in this process,
// leaving the file as exiftool's "-TagsFromFile SOURCE" copy would leave it (the same tags
// as "exiftool -a -G1" reads them, the XMP toolkit's name aside), without exiftool's 10 to
// 45 ms a picture. Exiv2 reads and writes the EXIF and IPTC blocks; the XMP packet is read
// and written here (Exiv2's XMP toolkit runs one thread at a time).
//
// It takes only the cases whose result it knows to be exiftool's: a JPEG source whose
// segments are JFIF, one EXIF block holding only common camera and picture tags of IFD0
// and the EXIF directory, common GPS tags (with the GPS version), a JPEG thumbnail in IFD1
// and an interoperability index, a camera maker note that MakerNoteCopy knows (with the
// tags exiftool also writes from it into EXIF and XMP),
// IPTC in a Photoshop segment with only common text datasets in plain ASCII, and an XMP
// packet with only Dublin Core properties; a resolution in whole dots per inch or
// centimetre, in the JFIF header, in IFD0 or in both alike; and a target that is a JPEG
// file with nothing but a JFIF header (of the source's JFIF version) before its picture,
// as the JPEG writer makes them. Like exiftool, it puts the resolution into both the JFIF
// header and IFD0, adds the tags exiftool adds when it creates IFD0 and the EXIF
// directory, and records in XMP the picture's layout, the two tags exiftool keeps out
// of EXIF (YCbCrPositioning, ComponentsConfiguration), the thumbnail's compression, the
// interoperability index (whose directory it drops) and the GPS date and time as one.
// Anything else (other formats, other tags, comments, colour profiles, an unreadable
// block) is NotCovered, and the caller leaves the copy to exiftool.
//
// The target is replaced by a complete new version in its folder (see replaceFile); on any
// outcome but Copied it is as it was. A target that is a link is Refused, untouched. Pure
// apart from the files; any thread.
class TagBlockCopy
{
public:
    enum class Outcome { Copied, NotCovered, Failed, Refused };
    struct Result
    {
        Outcome outcome = Outcome::NotCovered;
        QString message;  // why it was not copied, for logs and tests
    };

    static Result copy(const QString& source, const QString& target);
    // The same on a JPEG file's bytes before they are written: on Copied `jpeg` holds the
    // file with the copied blocks, otherwise it is unchanged.
    static Result copyInto(const QString& source, QByteArray& jpeg);
};

}  // namespace qrvn::platform
