#pragma once

#include <QByteArray>

namespace qrvn::platform {

// A picture ready to be embedded as a PDF image: its samples, already encoded by `filter`.
struct PdfImage
{
    enum class Filter {
        None,     // raw samples, rows padded to whole bytes; compressed (Flate) when written
        Dct,      // a baseline JPEG file, embedded as it is
        CcittG4,  // CCITT group 4 data of a 1-bit picture, rows of `width` pixels
        Flate,    // the samples as for None, compressed as one zlib stream, embedded as it is
    };
    enum class ColourSpace { Gray, Rgb, Cmyk };

    int width = 0;
    int height = 0;
    int bitsPerComponent = 8;  // 1 or 8
    ColourSpace colourSpace = ColourSpace::Rgb;
    Filter filter = Filter::None;
    QByteArray data;
    // The samples are shown inverted: a 1-bit picture whose 1 bits are black, CCITT data
    // of a page stored min-is-black, the CMYK samples of an Adobe JPEG file.
    bool inverted = false;
    // 8-bit opacity per pixel, width x height bytes, or empty for an opaque picture;
    // embedded as the image's soft mask.
    QByteArray alpha;
    // `alpha` holds those bytes as one zlib stream, embedded as it is.
    bool alphaFlate = false;
};

}  // namespace qrvn::platform
