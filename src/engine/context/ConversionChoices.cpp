#include "engine/context/ConversionChoices.h"

#include "choices/ChoiceRows.h"
#include "mainwindow/LeadingNumber.h"
#include "mainwindow/OutputModes.h"

namespace qrvn {

using namespace Qt::StringLiterals;

OutputMode outputModeOf(const QString& caption)
{
    using M = OutputMode;
    return lookUp<M>(caption,
                     {
                         {outputmode::MergeMultipageTiff, M::MergeMultipageTiff},
                         {outputmode::OneFileOneMultipageTiff, M::OneFileOneMultipageTiff},
                         {outputmode::SinglePageTiff, M::SinglePageTiff},
                         {outputmode::MergePdf, M::MergePdf},
                         {outputmode::OneFileOnePdf, M::OneFileOnePdf},
                         {outputmode::SinglePagePdf, M::SinglePagePdf},
                         {outputmode::SinglePageJpeg, M::SinglePageJpeg},
                         {outputmode::SinglePagePng, M::SinglePagePng},
                         {outputmode::CustomPageFormat, M::CustomPageFormat},
                         {outputmode::TextFiles, M::TextFiles},
                         {outputmode::SinglePageHeic, M::SinglePageHeic},
                     },
                     M::Unlisted);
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
    using A = AppearOn;
    return lookUp<A>(rowText,
                     {
                         {u"Every Page"_s, A::EveryPage},
                         {u"Every Page Except First Page"_s, A::EveryPageExceptFirst},
                         {u"First Page"_s, A::FirstPage},
                         {u"Last Page"_s, A::LastPage},
                         {u"Even Pages"_s, A::EvenPages},
                         {u"Odd Pages"_s, A::OddPages},
                         {u"Odd Except First Page"_s, A::OddExceptFirst},
                     },
                     A::NoPage);
}

Resolution resolutionOf(const QString& rowText)
{
    if (rowText.compare(u"As Is"_s, Qt::CaseInsensitive) == 0)
        return Resolution();
    return Resolution(leadingNumber(rowText));
}

}  // namespace qrvn
