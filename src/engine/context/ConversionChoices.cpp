/*
 * Turns popup row texts into the enums and resolution that the stages branch on. Texts whose rows
 * follow the enumerator order go through a plain list, while the TIFF compressions need explicit
 * pairs. Each parser names its own result for an unmatched text, so none of them reports an error.
 */
#include "engine/context/ConversionChoices.h"

#include "choices/ChoiceRows.h"
#include "mainwindow/LeadingNumber.h"
#include "mainwindow/OutputModes.h"

namespace qrvn {

using namespace Qt::StringLiterals;

OutputMode outputModeOf(const QString& caption)
{
    return choiceAt(caption, outputmode::all(), OutputMode::Unlisted);
}

bool isPdfMode(OutputMode mode)
{
    return mode == OutputMode::MergePdf || mode == OutputMode::OneFileOnePdf ||
           mode == OutputMode::SinglePagePdf;
}

bool isTiffMode(OutputMode mode)
{
    return mode == OutputMode::MergeMultipageTiff || mode == OutputMode::OneFileOneMultipageTiff ||
           mode == OutputMode::SinglePageTiff;
}

TiffCompression tiffCompressionOf(const QString& rowText)
{
    using C = TiffCompression;
    // Texts are paired with values because the enum holds codes, not row positions: "LZW" gives 5
    // but "LZW Grayscale" gives 55.
    return lookUp<C>(rowText,
                     {
                         {u"None"_s, C::None},
                         {u"CCITT G4"_s, C::CcittG4},
                         {u"CCITT G3"_s, C::CcittG3},
                         {u"LZW"_s, C::Lzw},
                         {u"LZW Grayscale"_s, C::LzwGrayscale},
                         {u"Packbits"_s, C::Packbits},
                         {u"JPEG"_s, C::Jpeg},
                         {u"CCITT RLE"_s, C::CcittRle},
                         {u"Deflate"_s, C::Deflate},
                     },
                     C::None);
}

bool isFaxCoded(TiffCompression compression)
{
    return compression == TiffCompression::CcittRle || compression == TiffCompression::CcittG3 ||
           compression == TiffCompression::CcittG4;
}

AppearOn appearOnOf(const QString& rowText)
{
    // List order must match AppearOn: "Last Page" is at index 3, as is AppearOn::LastPage. A row
    // added to one needs the same place in the other.
    return choiceAt(rowText,
                    {u"Every Page"_s, u"Every Page Except First Page"_s, u"First Page"_s,
                     u"Last Page"_s, u"Even Pages"_s, u"Odd Pages"_s, u"Odd Except First Page"_s},
                    AppearOn::NoPage);
}

JpegColourSpace jpegColourSpaceOf(const QString& rowText)
{
    return choiceAt(rowText, {u"Color"_s, u"Grayscale"_s}, JpegColourSpace::Colour);
}

PageFormat pageFormatOf(const QString& rowText)
{
    return choiceAt(rowText, {u"JPEG"_s, u"PNG"_s, u"TIFF"_s}, PageFormat::Unlisted);
}

Resolution resolutionOf(const QString& rowText)
{
    // Tested first because this caption holds no number to read; a row starting with 300 falls
    // through and gives 300.
    if (rowText.compare(u"As Is"_s, Qt::CaseInsensitive) == 0)
        return Resolution();
    return Resolution(leadingNumber(rowText));
}

}  // namespace qrvn
