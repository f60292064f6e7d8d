// Parsing of the popup choices: every row of each popup, in any case, gives its choice, and
// texts no row holds give what they have always done.
#include "engine/context/ConversionChoices.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/OutputModes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qrvn {
namespace {

// One popup text and the choice it must parse to. A choice needs no more than an equality test, so
// classes such as Resolution fit as well as enums.
template <typename Choice> struct Row
{
    QString text;
    Choice choice;
};

// Reads the rows from a newly made main window model, so the tables are held against the real
// popup and not against a second list kept by the tests.
QStringList popupRows(const char* popup)
{
    const std::unique_ptr<ControlModel> controls(ControlModel::createMainWindow());
    return controls->popup(QLatin1String(popup)).items();
}

// `rows` lists the popup's rows in its order (and nothing else); each is read as given, in
// upper and in lower case. Every text of `others` reads as `otherwise`.
template <typename Choice, typename Parse>
void expectParsing(const char* popup, Parse parse, const std::vector<Row<Choice>>& rows,
                   const std::vector<const char*>& others, Choice otherwise)
{
    // Gathers the texts in table order for the comparison with the popup after the loop.
    QStringList texts;
    for (const Row<Choice>& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        texts << row.text;
        EXPECT_EQ(parse(row.text), row.choice);
        EXPECT_EQ(parse(row.text.toUpper()), row.choice);
        EXPECT_EQ(parse(row.text.toLower()), row.choice);
    }
    // Compares the full lists, so a row that is added, removed, renamed or moved in the popup
    // fails here until the table follows.
    EXPECT_EQ(texts, popupRows(popup)) << "the table must list the popup's rows in order";
    // These are near misses as well as nonsense, which shows that the parser wants the whole text
    // and does not guess from a part of it.
    for (const char* other : others) {
        SCOPED_TRACE(other);
        EXPECT_EQ(parse(QString::fromUtf8(other)), otherwise);
    }
}

TEST(ChoiceParsing, OutputModes)
{
    using M = OutputMode;
    using namespace outputmode;
    // The last of the other texts is a real row with a blank after it. It reads as Unlisted, so
    // output modes are not trimmed, unlike paper names and watermark fits.
    expectParsing<M>("imageformat", outputModeOf,
                     {
                         {MergeMultipageTiff, M::MergeMultipageTiff},
                         {OneFileOneMultipageTiff, M::OneFileOneMultipageTiff},
                         {SinglePageTiff, M::SinglePageTiff},
                         {MergePdf, M::MergePdf},
                         {OneFileOnePdf, M::OneFileOnePdf},
                         {SinglePagePdf, M::SinglePagePdf},
                         {SinglePageJpeg, M::SinglePageJpeg},
                         {SinglePagePng, M::SinglePagePng},
                         {CustomPageFormat, M::CustomPageFormat},
                         {TextFiles, M::TextFiles},
                         {SinglePageHeic, M::SinglePageHeic},
                     },
                     {"", "TIFF", "Extract to Multiple Single Page GIF",
                      "Extract to Multiple Single Page JPEG "},
                     M::Unlisted);
}

TEST(ChoiceParsing, OutputModeKinds)
{
    using M = OutputMode;
    // Covers each mode of the popup and Unlisted. No mode is both PDF and TIFF, and several are
    // neither, so callers cannot take "not PDF" to mean TIFF.
    const struct
    {
        OutputMode mode;
        bool pdf;
        bool tiff;
    } rows[] = {
        {M::MergeMultipageTiff, false, true}, {M::OneFileOneMultipageTiff, false, true},
        {M::SinglePageTiff, false, true},     {M::MergePdf, true, false},
        {M::OneFileOnePdf, true, false},      {M::SinglePagePdf, true, false},
        {M::SinglePageJpeg, false, false},    {M::SinglePagePng, false, false},
        {M::CustomPageFormat, false, false},  {M::TextFiles, false, false},
        {M::SinglePageHeic, false, false},    {M::Unlisted, false, false},
    };
    for (const auto& row : rows) {
        // Traces the mode as its number, since the enum has no text of its own here.
        SCOPED_TRACE(static_cast<int>(row.mode));
        EXPECT_EQ(isPdfMode(row.mode), row.pdf);
        EXPECT_EQ(isTiffMode(row.mode), row.tiff);
    }
}

TEST(ChoiceParsing, TiffCompressions)
{
    using C = TiffCompression;
    // An unknown compression falls back to None, a real choice, so a caller cannot tell it from a
    // user who picked None. "LZW " with a blank at its end is unknown too.
    expectParsing<C>("tiffcompression", tiffCompressionOf,
                     {
                         {QStringLiteral("None"), C::None},
                         {QStringLiteral("Packbits"), C::Packbits},
                         {QStringLiteral("LZW"), C::Lzw},
                         {QStringLiteral("CCITT G3"), C::CcittG3},
                         {QStringLiteral("CCITT G4"), C::CcittG4},
                         {QStringLiteral("Deflate"), C::Deflate},
                         {QStringLiteral("CCITT RLE"), C::CcittRle},
                         {QStringLiteral("LZW Grayscale"), C::LzwGrayscale},
                     },
                     {"", "something", "CCITT", "LZW "}, C::None);
    // A choice the popup does not list, kept for settings that name it.
    EXPECT_EQ(tiffCompressionOf(QStringLiteral("jpeg")), C::Jpeg);

    // Includes Jpeg, which the popup table above leaves out. No two choices share a code, so LZW
    // and LZW Grayscale stay distinct as 5 and 55.
    const std::pair<TiffCompression, qint64> codes[] = {
        {C::None, 1}, {C::CcittRle, 2}, {C::CcittG3, 3},      {C::CcittG4, 4},       {C::Lzw, 5},
        {C::Jpeg, 7}, {C::Deflate, 8},  {C::Packbits, 32773}, {C::LzwGrayscale, 55},
    };
    for (const auto& [compression, code] : codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(tiffCompressionCode(compression), code);
        // Exactly the codes 2, 3 and 4 count as fax coded: CCITT RLE does with 2, while LZW with 5
        // does not.
        EXPECT_EQ(isFaxCoded(compression), code >= 2 && code <= 4);
    }
}

TEST(ChoiceParsing, ResizeMethods)
{
    using M = ResizeMethod;
    // The factors are matched as whole texts and not read as numbers: "2" without its x, or "6x",
    // which no row offers, both give As Is.
    expectParsing<M>("resizingmethod", resizeMethodOf,
                     {
                         {QStringLiteral("As Is"), M::AsIs},
                         {QStringLiteral("Downsize by Pixels"), M::DownsizeByPixels},
                         {QStringLiteral("By Percentage"), M::ByPercentage},
                         {QStringLiteral("By Paper Size"), M::ByPaperSize},
                         {QStringLiteral("3/4x"), M::Times3Quarters},
                         {QStringLiteral("1/2x"), M::TimesHalf},
                         {QStringLiteral("1/3x"), M::TimesThird},
                         {QStringLiteral("1/4x"), M::TimesQuarter},
                         {QStringLiteral("1.2x"), M::Times1_2},
                         {QStringLiteral("1.5x"), M::Times1_5},
                         {QStringLiteral("2x"), M::Times2},
                         {QStringLiteral("2.5x"), M::Times2_5},
                         {QStringLiteral("3x"), M::Times3},
                         {QStringLiteral("3.5x"), M::Times3_5},
                         {QStringLiteral("4x"), M::Times4},
                         {QStringLiteral("4.5x"), M::Times4_5},
                         {QStringLiteral("5x"), M::Times5},
                     },
                     {"", "6x", "2", "By Paper"}, M::AsIs);
}

// The rows that the caption and watermark popups have in common, in popup order, as
// expectParsing() compares the order too.
std::vector<Row<StampPosition>> gridPositions()
{
    using P = StampPosition;
    return {
        {QStringLiteral("None"), P::None},
        {QStringLiteral("Top Left"), P::TopLeft},
        {QStringLiteral("Top Middle"), P::TopMiddle},
        {QStringLiteral("Top Right"), P::TopRight},
        {QStringLiteral("Center Left"), P::CenterLeft},
        {QStringLiteral("Center Middle"), P::CenterMiddle},
        {QStringLiteral("Center Right"), P::CenterRight},
        {QStringLiteral("Bottom Left"), P::BottomLeft},
        {QStringLiteral("Bottom Middle"), P::BottomMiddle},
        {QStringLiteral("Bottom Right"), P::BottomRight},
    };
}

TEST(ChoiceParsing, StampPositions)
{
    using P = StampPosition;
    // Both the British spelling and the leading blank must fail: positions are neither corrected
    // nor trimmed.
    const std::vector<const char*> others = {"", "Top", "Centre Middle", " Top Left"};
    std::vector<Row<P>> caption = gridPositions();
    // Diagonal is the last row of the caption popup, so it has to be added at the end.
    caption.push_back({QStringLiteral("Diagonal"), P::Diagonal});
    expectParsing<P>("textalignment", stampPositionOf, caption, others, P::Unlisted);
    // The same parser serves both popups, so it would accept Diagonal for a watermark although
    // that popup does not offer it. Unknown texts give Unlisted, which is kept apart from the
    // chosen None.
    expectParsing<P>("watermarkalignment", stampPositionOf, gridPositions(), others, P::Unlisted);
}

TEST(ChoiceParsing, AppearOnRules)
{
    using A = AppearOn;
    // One table for two popups, so both must keep the same rows in the same order.
    const std::vector<Row<A>> rules = {
        {QStringLiteral("Every Page"), A::EveryPage},
        {QStringLiteral("Every Page Except First Page"), A::EveryPageExceptFirst},
        {QStringLiteral("First Page"), A::FirstPage},
        {QStringLiteral("Last Page"), A::LastPage},
        {QStringLiteral("Even Pages"), A::EvenPages},
        {QStringLiteral("Odd Pages"), A::OddPages},
        {QStringLiteral("Odd Except First Page"), A::OddExceptFirst},
    };
    // An unknown rule gives NoPage, not every page. "Every" is the start of two rows and still
    // matches neither.
    const std::vector<const char*> others = {"", "Sometimes", "Every"};
    expectParsing<A>("textappearon", appearOnOf, rules, others, A::NoPage);
    expectParsing<A>("watermarkappearon", appearOnOf, rules, others, A::NoPage);
}

TEST(ChoiceParsing, JpegColourSpaces)
{
    using J = JpegColourSpace;
    // "Colour" gives the right choice only through the fallback, as the popup spells it "Color".
    // For the same reason "Gray" gives Colour and not Grayscale.
    expectParsing<J>(
        "jpegcolorspace", jpegColourSpaceOf,
        {{QStringLiteral("Color"), J::Colour}, {QStringLiteral("Grayscale"), J::Grayscale}},
        {"", "Gray", "Colour", " Grayscale"}, J::Colour);
}

TEST(ChoiceParsing, CustomPageFormats)
{
    using F = PageFormat;
    const std::vector<Row<F>> rows = {
        {QStringLiteral("JPEG"), F::Jpeg},
        {QStringLiteral("PNG"), F::Png},
        {QStringLiteral("TIFF"), F::Tiff},
    };
    // The short forms JPG and TIF are not taken as other names for JPEG and TIFF; they give
    // Unlisted, as GIF does.
    const std::vector<const char*> others = {"", "GIF", "JPG", "TIF"};
    expectParsing<F>("colorformat", pageFormatOf, rows, others, F::Unlisted);
    expectParsing<F>("bwformat", pageFormatOf, rows, others, F::Unlisted);
}

TEST(ChoiceParsing, Papers)
{
    using P = PaperSize;
    // As Is and Unlisted are two different results here, so an unknown paper is not silently read
    // as As Is. "A" shows that the start of a name is not enough.
    expectParsing<P>("papersize", paperSizeOf,
                     {
                         {QStringLiteral("As Is"), P::AsIs},
                         {QStringLiteral("Letter"), P::Letter},
                         {QStringLiteral("Legal"), P::Legal},
                         {QStringLiteral("B5"), P::B5},
                         {QStringLiteral("B4"), P::B4},
                         {QStringLiteral("A5"), P::A5},
                         {QStringLiteral("A4"), P::A4},
                         {QStringLiteral("A3"), P::A3},
                         {QString(), P::Unlisted},
                     },
                     {"Tabloid", "A"}, P::Unlisted);
    // The paper's name is trimmed.
    EXPECT_EQ(paperSizeOf(QStringLiteral(" A4 ")), P::A4);
}

TEST(ChoiceParsing, PasswordOptions)
{
    using S = PasswordSource;
    // Anything unknown means None, so a misspelt or padded option selects no password source at
    // all.
    expectParsing<S>("pdfpasswordoptions", passwordSourceOf,
                     {
                         {QStringLiteral("None"), S::None},
                         {QStringLiteral("Use Original Passwords"), S::Original},
                         {QStringLiteral("Use Default Passwords"), S::Default},
                         {QStringLiteral("Use Per File Entry Passwords"), S::PerFile},
                     },
                     {"", "Use Passwords", " Use Default Passwords"}, S::None);
}

TEST(ChoiceParsing, WatermarkFits)
{
    using K = WatermarkFit::Kind;
    // A WatermarkFit built without arguments stands for As Is, and is also what unknown texts must
    // give.
    std::vector<Row<WatermarkFit>> rows = {{QStringLiteral("As Is"), {}}};
    // Builds the nine share rows from 10 to 90. In the pattern only %1 is replaced and the percent
    // sign after it stays, so 30 gives "Not More than 30% of the Page" and the choice Share with
    // 30.
    for (int percent = 10; percent <= 90; percent += 10)
        rows.push_back(
            {QStringLiteral("Not More than %1% of the Page").arg(percent), {K::Share, percent}});
    rows.push_back({QStringLiteral("Same Size As Page"), {K::PageSize}});
    // Both other texts have the right form but a number that no row offers. They read as As Is, so
    // a share outside the popup's steps is dropped and not rounded to the nearest one.
    expectParsing<WatermarkFit>(
        "watermarkresizeto", watermarkFitOf, rows,
        {"", "Not More than 100% of the Page", "Not More than 5% of the Page"}, WatermarkFit{});
    // The row's text is trimmed.
    EXPECT_EQ(watermarkFitOf(QStringLiteral(" Same Size As Page ")), WatermarkFit{K::PageSize});
}

TEST(ChoiceParsing, Resolutions)
{
    std::vector<Row<Resolution>> rows = {{QStringLiteral("As Is"), Resolution()}};
    // The first row, As Is, is skipped because it is already in the table. The rest are copied
    // from the popup, so the order check inside expectParsing() cannot fail for them; they test
    // the parsing alone.
    for (const QString& text : popupRows("dotperinch").mid(1))
        rows.push_back({text, Resolution(text.toLongLong())});
    // "0" is read as As Is and not as a resolution of its own.
    expectParsing<Resolution>("dotperinch", resolutionOf, rows, {"", "dpi", "As", "0"},
                              Resolution());
    // A unit after the number is ignored, so this text equals the plain row 300.
    EXPECT_EQ(resolutionOf(QStringLiteral("300 dpi")), Resolution(300));
    // The two ends are given as fixed numbers, because a table copied from the popup would
    // otherwise accept whatever rows the popup holds.
    EXPECT_EQ(rows.at(1).choice, Resolution(72));
    EXPECT_EQ(rows.back().choice, Resolution(2400));
}

TEST(ChoiceParsing, EachUseOfAResolutionHasItsOwnFallback)
{
    // As Is has no number of its own, so each use supplies one: forPage() returns the value it is
    // given, here 96, and forPdfRendering() returns 600. A set resolution such as 300 wins in
    // both.
    const struct
    {
        const char* label;
        Resolution resolution;
        bool asIs;
        qint64 forPageOf96;
        qint64 forPdfRendering;
    } rows[] = {
        {"As Is", Resolution(), true, 96, 600},
        {"0 is As Is", Resolution(0), true, 96, 600},
        {"300 dpi", Resolution(300), false, 300, 300},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Resolution(0) must behave just like the default one, so code should ask isAsIs() and not
        // look at how the value was made.
        EXPECT_EQ(row.resolution.isAsIs(), row.asIs);
        EXPECT_EQ(row.resolution.forPage(96), row.forPageOf96);
        EXPECT_EQ(row.resolution.forPdfRendering(), row.forPdfRendering);
    }
}

}  // namespace
}  // namespace qrvn
