#pragma once

#include <QString>

namespace qrvn::platform {

// Rewrites a TIFF file so that every image in it, in its order, is RGB with 16 bits per
// channel and no alpha (48 bits per pixel), through GraphicsMagick.
//
// Each image keeps its compression when that can carry 16-bit RGB (none, LZW, Deflate,
// PackBits); bilevel fax compressions and JPEG cannot, and such images are written with
// LZW. Resolution, text tags (Artist, Copyright, Software, ImageDescription, ...), the
// XMP packet and ICC profile are what GraphicsMagick carries over; an IPTC block is not.
//
// The new file is written beside the old one and renamed over it with the old file's
// permissions: on any failure the file stays exactly as it was. Only TIFF content is
// accepted, whatever the name says. Safe from any thread; holds every page decoded at 16
// bits in memory while it works.
class Rgb48Rewriter
{
public:
    enum class Outcome { Rewritten, Missing, Failed };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QString message;  // why it failed, for logs
    };

    static Result rewrite(const QString& path);
};

}  // namespace qrvn::platform
