#pragma once

#include "choices/PaperSizes.h"
#include "choices/ResizeMethod.h"
#include "choices/StampPosition.h"
#include "engine/context/Resolution.h"
#include "pdf/finishing/EncryptSavePdf.h"
#include "pdf/pages/PdfStamps.h"

#include <QString>

namespace qrvn {

// The popup choices of a conversion run as types. `populatesettings` parses each popup's row
// text once, ignoring case, and the stages read only these. Every parser maps a text that no
// row holds (an empty popup, a setting typed by hand) to what such a text has always done.
// Pure functions; any thread.

// The output modes, in the row order of `imageformat` (their captions are in OutputModes.h).
// Unlisted stands for any other text: its pages go to a multipage TIFF named like single
// pages, on the image driver.
enum class OutputMode {
    MergeMultipageTiff,
    OneFileOneMultipageTiff,
    SinglePageTiff,
    MergePdf,
    OneFileOnePdf,
    SinglePagePdf,
    SinglePageJpeg,
    SinglePagePng,
    CustomPageFormat,
    TextFiles,
    SinglePageHeic,
    Unlisted,
};
OutputMode outputModeOf(const QString& caption);

// The three modes that make PDF files; they run on the PDF driver.
bool isPdfMode(OutputMode mode);
// The three modes that make TIFF files. The custom page format is none of them, whatever
// format its pages are written in.
bool isTiffMode(OutputMode mode);

// The TIFF compression choices of `tiffcompression`, valued by the code the TIFF writer takes
// (platform::TiffPageOptions::compression). Every code but LzwGrayscale is the Compression
// tag's own; 55 means LZW (5) of an 8-bit gray page. Any other text is None.
enum class TiffCompression : qint64 {
    None = 1,
    CcittRle = 2,
    CcittG3 = 3,
    CcittG4 = 4,
    Lzw = 5,
    Jpeg = 7,
    Deflate = 8,
    Packbits = 32773,
    LzwGrayscale = 55,
};
TiffCompression tiffCompressionOf(const QString& rowText);

constexpr qint64 tiffCompressionCode(TiffCompression compression)
{
    return static_cast<qint64>(compression);
}

// CCITT RLE, G3 and G4: pages stored as 1-bit black and white.
bool isFaxCoded(TiffCompression compression);

// The pages a caption or watermark appears on (`textappearon`, `watermarkappearon`), in
// their row order; any other text selects no page.
enum class AppearOn {
    EveryPage,
    EveryPageExceptFirst,
    FirstPage,
    LastPage,
    EvenPages,
    OddPages,
    OddExceptFirst,
    NoPage,
};
AppearOn appearOnOf(const QString& rowText);

// The colour space of JPEG and PNG pages (`jpegcolorspace`); any other text is Colour.
enum class JpegColourSpace { Colour, Grayscale };
JpegColourSpace jpegColourSpaceOf(const QString& rowText);

// The page formats of the custom page format (`colorformat`, `bwformat`), in their row order.
// An Unlisted page gets no extension.
enum class PageFormat { Jpeg, Png, Tiff, Unlisted };
PageFormat pageFormatOf(const QString& rowText);

// The resolution of a `dotperinch` row: "As Is", or the row's leading number in dots per
// inch. A text that starts with no number (an empty popup) is "As Is" as well.
Resolution resolutionOf(const QString& rowText);

}  // namespace qrvn
