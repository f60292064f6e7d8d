#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qrvn::platform {

// The few entries of an EXIF block's first directory (IFD0) that the conversion engine
// reads: the resolution with its unit and the copyright text.
//
// parse() takes the TIFF structure of the block: for a JPEG APP1 segment, the bytes after
// its "Exif\0\0" prefix. It honours the byte order of the TIFF header, reads IFD0 only, and
// checks every count and offset against the block: a malformed or truncated block gives
// the entries that could be read and never reads outside `tiff`. Pure, thread-safe.
struct ExifIfd0
{
    // True when the block has a valid TIFF header and a readable IFD0.
    bool valid = false;

    // XResolution / YResolution (tags 282, 283); 0 when absent or not a positive number.
    double xResolution = 0;
    double yResolution = 0;
    // ResolutionUnit (tag 296): 1 none, 2 inch, 3 centimetre; 0 when absent (EXIF then
    // means inches); -1 when the entry holds no valid unit.
    int resolutionUnit = 0;

    // Copyright (tag 33432). A two-part value (photographer NUL editor) is joined with
    // "; ", blank parts left out. UTF-8 when it decodes as such, else Latin-1. Null when
    // the tag is absent or unreadable, empty (not null) when it is blank.
    QString copyright;

    // XResolution in dots per inch: converted from centimetres, taken as inches when the
    // unit is absent; 0 when there is no resolution or the unit is "none" or unknown.
    double xDpi() const;
    double yDpi() const;

    static ExifIfd0 parse(QByteArrayView tiff);

    // The TIFF structure inside a JPEG APP1 segment's data (the segment without its marker
    // and length), or an empty view when the segment is not an EXIF segment.
    static QByteArrayView tiffFromApp1(QByteArrayView app1);
};

}  // namespace qrvn::platform
