#pragma once

#include "platform/image/ExifIfd0.h"
#include "platform/image/ImageFormatSniffer.h"
#include "platform/image/ImageReadError.h"

#include <QImage>
#include <QString>

class QIODevice;

namespace qrvn::platform {

// The physical resolution a JPEG states, in dots per inch.
//
// EXIF IFD0 XResolution/ResolutionUnit wins over the JFIF density (as exiftool reports
// "XResolution"); centimetre values are converted (x 2.54, not rounded: 118 per cm gives
// 299.72). A JFIF density with unit 0 only gives the pixel aspect ratio and an EXIF unit
// "none" no size at all: neither counts as a resolution. When the file states none,
// `source` is None and both values are 0. The loader's rule on top of this:
//   dpi = isKnown() ? truncated xDpi : 72
struct JpegResolution
{
    enum class Source { None, Exif, Jfif };
    Source source = Source::None;
    double xDpi = 0;
    double yDpi = 0;  // XResolution when the file gives no usable vertical value

    bool isKnown() const { return source != Source::None; }
};

// What the JPEG's headers say, read without decoding the pixels.
struct JpegInfo
{
    enum class ColourSpace { Unknown, Gray, YCbCr, Rgb, Cmyk, Ycck };

    int width = 0;
    int height = 0;
    int components = 0;
    ColourSpace colourSpace = ColourSpace::Unknown;
    bool progressive = false;
    bool adobeMarker = false;  // APP14 "Adobe": CMYK/YCCK samples are stored inverted

    // The JFIF APP0 density as stored: unit 0 aspect ratio only, 1 per inch, 2 per
    // centimetre; -1 when there is no JFIF marker.
    int jfifUnit = -1;
    int jfifXDensity = 0;
    int jfifYDensity = 0;

    ExifIfd0 exif;  // from the first APP1 "Exif" segment; exif.valid false when none
    JpegResolution resolution;
    QString copyright;  // EXIF IFD0 Copyright; null when absent (the loader then uses " ")
};

struct JpegReadOptions
{
    // Refuse pictures whose decoded raster (or the decoder's working memory) would need
    // more bytes than this.
    qint64 maxDecodedBytes = qint64(1) << 30;
    // The longest side of the picture read; 0 for no limit. A larger picture is decoded a
    // row at a time and reduced on the fly by area averaging (BoxReducer) so that its longer
    // side is exactly maxSide, the other in proportion: only the reduced picture is held,
    // and maxDecodedBytes applies to it (and to the decoder's own buffers).
    int maxSide = 0;
    // Refuse (Truncated) a picture whose scan runs out of data before its last row even
    // where the file goes on to an end marker; by default the rows missing then are
    // decoded as grey, as other decoders show them.
    bool wholeData = false;
};

// `image`: Grayscale8 for a one-channel file, RGB32 for all others (YCbCr, RGB, CMYK and
// YCCK, the last two converted without a colour profile, Adobe-inverted samples honoured). A
// picture reduced to maxSide has the same formats. Its dots-per-metre carry info.resolution
// when that is known.
using JpegReadResult = ImageReadResult<JpegInfo, ImageFormatSniffer::Format::Jpeg>;

// Decodes JPEG files with libjpeg-turbo. The content decides, not the file name: anything
// that does not start with a JPEG signature is WrongFormat, with detectedFormat telling
// what it is. A truncated file is an error, not a partly grey picture (one that lacks only
// its end marker still decodes). Decoder errors come
// back as results; nothing here exits or throws. Reentrant: every call has its own
// decoder, so any thread may call it; the device must not be shared during the call.
class JpegReader
{
public:
    // Decodes the first (only) picture.
    static JpegReadResult read(const QString& path, const JpegReadOptions& options = {});
    static JpegReadResult read(QIODevice& device, const JpegReadOptions& options = {});

    // Reads the headers only (size, colour space, resolution, copyright); `image` stays
    // null. Cheap: it stops at the first scan.
    static JpegReadResult probe(const QString& path);
    static JpegReadResult probe(QIODevice& device);

    // Whether the file decodes whole, as read() with `wholeData` would decode it, without
    // holding the picture: every scan is decoded at an eighth of the size, one row at a
    // time, into a row of its own; `image` stays null, `info` is filled. Far cheaper than
    // read() (no full-size inverse DCT, colour conversion or picture).
    static JpegReadResult check(const QString& path);
    static JpegReadResult check(QIODevice& device);
};

}  // namespace qrvn::platform
