#pragma once

#include "platform/image/ImageFormatSniffer.h"
#include "platform/image/ImageReadError.h"

#include <QImage>
#include <QString>

class QIODevice;

namespace qrvn::platform {

// What the PNG's header chunks say.
struct PngInfo
{
    enum class ColourType { Gray, GrayAlpha, Rgb, RgbAlpha, Palette };

    int width = 0;
    int height = 0;
    int bitDepth = 0;  // per sample as stored: 1, 2, 4, 8 or 16
    ColourType colourType = ColourType::Rgb;
    bool hasTransparency = false;  // an alpha channel or a tRNS chunk
    bool interlaced = false;

    // pHYs in dots per inch; 0 when the chunk is missing or its unit is not the metre.
    // The loader does not use it (a PNG input counts as 150 dots per inch).
    double xDpi = 0;
    double yDpi = 0;

    // A colour file: RGB, RGB with alpha, or a palette (whose entries are RGB). The gray
    // types are the only ones that are not.
    bool isRgb() const
    {
        return colourType != ColourType::Gray && colourType != ColourType::GrayAlpha;
    }
};

struct PngReadOptions
{
    // Refuse pictures whose decoded raster would need more bytes than this.
    qint64 maxDecodedBytes = qint64(1) << 30;
    // The longest side of the picture read; 0 for no limit. A larger picture is decoded row
    // by row and reduced on the fly by area averaging (BoxReducer) so that its longer side
    // is exactly maxSide, the other in proportion: only the reduced picture is held, and
    // maxDecodedBytes applies to it (an interlaced file, whose rows come in several passes,
    // is decoded whole first, within maxDecodedBytes).
    int maxSide = 0;
};

// `image`, the samples as stored, without gamma or colour correction:
//   gray 1/2/4/8 bit   -> Grayscale8 (low depths scaled to 0..255)
//   gray 16 bit        -> Grayscale16
//   RGB 8 bit          -> RGB888          RGB 16 bit       -> RGBX64
//   RGBA 8 bit         -> RGBA8888        RGBA 16 bit      -> RGBA64
//   palette            -> RGB888, or RGBA8888 when it has transparency
//   gray with alpha or tRNS -> RGBA8888 / RGBA64 (Qt has no gray-with-alpha format)
// A picture reduced to maxSide has the same layouts, but with transparency it is
// RGBA8888_Premultiplied / RGBA64_Premultiplied: colours are averaged by how much they
// cover. Its dots-per-metre carry pHYs when that is in metres.
using PngReadResult = ImageReadResult<PngInfo, ImageFormatSniffer::Format::Png>;

// Decodes PNG files with libpng. The content decides, not the file name: anything without
// the PNG signature is WrongFormat, with detectedFormat telling what it is; a truncated
// file or a bad checksum is an error. libpng errors come back as results (setjmp), nothing
// exits or throws. Reentrant: every call has its own decoder; any thread may call it.
class PngReader
{
public:
    static PngReadResult read(const QString& path, const PngReadOptions& options = {});
    static PngReadResult read(QIODevice& device, const PngReadOptions& options = {});

    // Reads the chunks before the image data only; `image` stays null.
    static PngReadResult probe(const QString& path);
    static PngReadResult probe(QIODevice& device);
};

}  // namespace qrvn::platform
