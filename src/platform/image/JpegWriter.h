#pragma once

#include "platform/image/ImageWriteResult.h"

#include <QImage>
#include <QString>

class QIODevice;

namespace qrvn::platform {

struct JpegWriteOptions
{
    int quality = 75;        // 0..100, clamped; the tables stay 8-bit (baseline) at any value
    bool grayscale = false;  // one-channel gray instead of colour (YCbCr)
    // JFIF density in dots per inch (unit 1), clamped to 65535. 0 or less writes no
    // density (unit 0, aspect ratio 1:1).
    int dpi = 0;
    // Huffman tables made for the picture: a few percent smaller, but libjpeg then keeps
    // the whole picture's coefficients (two bytes a sample) until the end. Off, the
    // standard tables are used and rows are encoded as they come.
    bool optimizeCoding = true;
    // CMYK samples (writeSamples with 4 components) stored as YCCK, the colour channels at
    // half resolution as for RGB, under Adobe's marker saying so (transform 2): a good
    // deal smaller; any JPEG reader gives back the CMYK samples.
    bool ycck = false;
};

// Whether a picture of `sampleBytes` can be encoded with optimised tables while it and the
// encoder's coefficients (twice its samples) take no more than `budget` together.
inline bool jpegOptimizeFits(qint64 sampleBytes, qint64 budget)
{
    return 3 * sampleBytes <= budget;
}

// Encodes pictures as baseline JPEG (SOF0, never progressive) with optimised Huffman
// tables (unless told otherwise), through libjpeg-turbo. Colour output is three-channel YCbCr with
// libjpeg's default 2x2 chroma subsampling; gray output is one channel, converted by libjpeg from
// colour input. Alpha is dropped (the colour samples are kept as they are). No EXIF, XMP
// or ICC data is written: metadata are stamped afterwards by the metadata steps.
// Reentrant; any thread may call it. Encoder errors come back as results.
class JpegWriter
{
public:
    // Writes `path` atomically (see writeFileAtomically): on failure nothing is left
    // behind and an existing file of that name is untouched.
    static ImageWriteResult write(const QImage& image, const QString& path,
                                  const JpegWriteOptions& options);
    // Writes to an open device. On failure the device may hold a partial stream.
    static ImageWriteResult write(const QImage& image, QIODevice& device,
                                  const JpegWriteOptions& options);
    // Encodes raw interleaved 8-bit samples, `width` x `components` bytes a row, rows top
    // down: 1 component is gray, 3 are RGB (written as YCbCr), 4 are CMYK, written as
    // they are (not inverted) under an Adobe marker; `options.grayscale` applies to RGB
    // only. InvalidImage when the samples do not fill `height` rows or the count is none
    // of these. On failure the device may hold a partial stream.
    static ImageWriteResult writeSamples(const QByteArray& samples, int width, int height,
                                         int components, QIODevice& device,
                                         const JpegWriteOptions& options);
};

}  // namespace qrvn::platform
