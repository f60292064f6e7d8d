#pragma once

namespace qrvn {

// Which way the metadata steps (`updatenotesnew`, `updatedpi`) got their values into an
// image file. Nothing of it is shown to the user; it serves logs and tests.
enum class MetadataRoute {
    Xmp,         // the XMP toolkit updated (or created) the file's packet
    Heic,        // the HEIC rewrite carried the values in EXIF and XMP
    Exiftool,    // the in-process route failed and exiftool wrote the fallback tags
    NotWritten,  // every route failed or exiftool is missing: the file is unchanged
    Refused,     // the output is a link: neither it nor the file it points to was touched
    NoRoom,      // its disk cannot hold the copies an update takes: the file is unchanged
};

}  // namespace qrvn
