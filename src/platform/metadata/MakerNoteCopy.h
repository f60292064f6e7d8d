#pragma once

#include <QString>

#include <string>
#include <vector>

// Exiv2 0.27 hands out its objects in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace qrvn::platform {

// What exiftool's "-TagsFromFile" copy makes of a camera's maker note, for the in-process
// copy (TagBlockCopy). exiftool copies the block as it is and, for every tag in it whose name
// is also a writable EXIF, IPTC or XMP tag, writes its printed value there too, converted as
// that tag's own values are (a white balance "Auto" becomes the EXIF one, "+1" a sharpness
// "Hard", a serial number the EXIF body serial number, a Nikon lens an XMP lens text). The
// tags of the Canon, Nikon, Sony, Panasonic and Fujifilm main directories that can do that are
// listed from exiftool's tag tables (MakerNoteTables.inc); the common ones are converted here.
// A maker note holding any other, a directory of its own inside (Canon's camera settings,
// Nikon's shot and lens data ...) or another maker's is not known.
//
// Pure; any thread.
class MakerNoteCopy
{
public:
    enum class Tag { NotMakerNote, Kept, NotKnown };

    // A value exiftool writes outside the block: an EXIF tag (a number or a text) or an XMP
    // text. `none` when the printed value does not convert: nothing is written, unless the
    // source holds the tag itself (then the outcome is not known).
    struct Promoted
    {
        std::string exifKey;  // "Exif.Photo.WhiteBalance"; empty for XMP
        QString xmpNs;
        QString xmpName;
        bool none = false;
        bool isText = false;
        long number = 0;
        QString text;
        bool sameValue(const Promoted& other) const;
    };

    // Takes the source's tag `d` (of `exif`): NotMakerNote for a tag outside the maker note;
    // Kept when exiftool keeps it in the copied block, with what it also writes elsewhere put
    // into `promoted`; NotKnown (with `why`) otherwise.
    static Tag take(const Exiv2::ExifData& exif, const Exiv2::Exifdatum& d,
                    std::vector<Promoted>& promoted, QString& why);

    // The promoted values, checked against each other and against the source's own tags:
    // EXIF tags the source does not hold go into `out`, XMP ones into `xmp`. False (with
    // `why`) when two disagree or the source holds a tag with another value.
    static bool resolve(const Exiv2::ExifData& source, const std::vector<Promoted>& promoted,
                        Exiv2::ExifData& out, std::vector<Promoted>& xmp, QString& why);
};

}  // namespace qrvn::platform
