/*
 * Tests how a caption is drawn on a page: which font it gets, which pages it appears on, where it
 * lands, how it wraps and how opaque it is. Most tests fill a harness through captionSettings,
 * change single settings afterwards, stamp a white page and then measure the pixels that are no
 * longer white. Positions are checked through the bounds of that ink, wholeness through its sum,
 * and unchanged drawing through hashes of the picture. The order matters, since captionSettings
 * overwrites the settings it covers.
 */
#include "engine/stages/PageStages.h"

#include "engine/stages/AppearanceRule.h"
#include "mainwindow/OutputModes.h"
#include "picture/CaptionFont.h"
#include "support/StageHarness.h"

#include <QCryptographicHash>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace qrvn {
namespace {

using test::inkBounds;
using test::StageHarness;

// QFontInfo tells which font was really matched, not which was asked for, so this fails on a
// machine without the URW faces instead of passing on a substitute.
TEST(CaptionFont, TheThreeFamiliesResolveToTheUrwFaces)
{
    const struct
    {
        const char* name;
        const char* family;
    } rows[] = {
        {"Courier", "Nimbus Mono PS"},
        {"Helvetica", "Nimbus Sans"},
        {"Times", "Nimbus Roman"},
        {"helvetica", "Nimbus Sans"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QFont font = captionFont(captionFontFamily(QString::fromLatin1(row.name)), 24);
        // The package installs each face twice (OpenType and Type 1), so Qt may name the
        // foundry it picked: "Nimbus Sans [urw]".
        QString family = QFontInfo(font).family();
        // Cuts a bracketed foundry at the end only: "Nimbus Sans [urw]" becomes "Nimbus Sans", and
        // a name without one stays as it is.
        family.remove(QRegularExpression(QStringLiteral(" \\[[^]]*\\]$")));
        EXPECT_EQ(family, QString::fromLatin1(row.family));
        EXPECT_EQ(QFontInfo(font).pixelSize(), 24);
    }
}

// The position counts within the list of pages to convert, from 1 to count; the ordinal is a
// number of its own, so the two may differ.
struct RuleRow
{
    const char* rule;
    qint64 position;
    qint64 count;
    qint64 ordinal;
    bool stamped;
};

// First and last go by the position, odd and even by the ordinal. "Odd Except First Page" needs
// both: position 2 with ordinal 1 is stamped, position 1 with ordinal 1 is not. An unknown or
// empty rule selects no page.
TEST(AppearanceRule, SelectsPagesByListPositionAndOrdinal)
{
    // Page list 3 to 5 of a ten-page input: positions 1 to 3 of 3.
    const RuleRow rows[] = {
        {"Every Page", 1, 3, 1, true},
        {"Every Page", 3, 3, 7, true},
        {"Every Page Except First Page", 1, 3, 1, false},
        {"Every Page Except First Page", 2, 3, 2, true},
        {"Every Page Except First Page", 3, 3, 3, true},
        {"First Page", 1, 3, 5, true},
        {"First Page", 2, 3, 6, false},
        {"Last Page", 3, 3, 3, true},
        {"Last Page", 2, 3, 2, false},
        {"Last Page", 1, 1, 1, true},
        {"Even Pages", 1, 3, 2, true},
        {"Even Pages", 2, 3, 1, false},  // single-page modes: the ordinal is always 1
        {"Odd Pages", 2, 3, 1, true},
        {"Odd Pages", 1, 3, 4, false},
        {"Odd Except First Page", 2, 3, 1, true},
        {"Odd Except First Page", 1, 3, 1, false},
        {"Odd Except First Page", 3, 3, 4, false},
        {"odd pages", 1, 3, 3, true},  // case is ignored
        {"Sometimes", 1, 3, 1, false},
        {"", 1, 3, 1, false},
    };
    for (const RuleRow& row : rows) {
        SCOPED_TRACE(std::string(row.rule) + " position " + std::to_string(row.position) +
                     " ordinal " + std::to_string(row.ordinal));
        EXPECT_EQ(appearsOn(appearOnOf(QString::fromLatin1(row.rule)), row.position, row.count,
                            row.ordinal),
                  row.stamped);
    }
}

// The expected places below are worked out from these three values, so changing one moves the
// limits but also makes the stored picture hashes invalid.
constexpr int pageWidth = 600;
constexpr int pageHeight = 400;
constexpr int fontSize = 40;

// A harness set up to draw "HHHH" in opaque black, 40 px Helvetica, on every page.
void captionSettings(StageHarness& h, const char* alignment, const char* text = "HHHH")
{
    // A mode that is not TIFF, so that the transparency set here counts; some TIFF compressions
    // force an opaque caption.
    h.snapshot.mimageformat = outputmode::SinglePageJpeg;
    h.snapshot.mtextcaption = QString::fromLatin1(text);
    h.snapshot.mtextalignment = QString::fromLatin1(alignment);
    h.snapshot.mtextappearon = QStringLiteral("Every Page");
    h.snapshot.mtextfonttype = QStringLiteral("Helvetica");
    h.snapshot.mtextsize = fontSize;
    // The two fields describe one setting and are changed together: 0 percent goes with a factor
    // of 1.0, 50 percent with 0.5.
    h.snapshot.mtexttransparencyp = 0;
    h.snapshot.mtexttransparency = 1.0;
}

// The page is the only one of its list, with ordinal 1: it is first, last and odd at once, and
// "Even Pages" is a rule that passes it over.
PageState whitePage(int width = pageWidth, int height = pageHeight,
                    QImage::Format format = QImage::Format_RGB32)
{
    PageState page;
    page.image = test::solidPage(width, height, Qt::white, format);
    page.position = 1;
    page.listedCount = 1;
    page.ordinal = 1;
    return page;
}

// Takes the page by value, so the caller's page keeps its picture. The page must start out white,
// or its own content would count as ink.
QRect stampedInk(StageHarness& h, PageState page)
{
    stampCaption(h.context(), page);
    return inkBounds(page.image);
}

TEST(CaptionStamp, NothingIsDrawnWhenTheCaptionDoesNotApply)
{
    const struct
    {
        const char* label;
        const char* caption;
        const char* alignment;
        const char* rule;
    } rows[] = {
        {"blank caption", "   ", "Top Left", "Every Page"},
        {"empty caption", "", "Top Left", "Every Page"},
        {"alignment None", "HHHH", "None", "Every Page"},
        {"alignment none, any case", "HHHH", "none", "Every Page"},
        {"rule does not select the page", "HHHH", "Top Left", "Even Pages"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        StageHarness h;
        captionSettings(h, row.alignment, row.caption);
        // Set after captionSettings, which would put "Every Page" back.
        h.snapshot.mtextappearon = QString::fromLatin1(row.rule);
        PageState page = whitePage();
        // QImage gives a new key when its pixels are detached or written, so an equal key shows
        // that the picture was not even copied, which comparing pixels could not.
        const qint64 before = page.image.cacheKey();
        stampCaption(h.context(), page);
        EXPECT_EQ(page.image.cacheKey(), before);
    }
}

TEST(CaptionStamp, TenPositions)
{
    // Measured from the same font that the caption asks for, so the expected baselines follow the
    // installed face instead of fixed numbers.
    const qreal ascent =
        QFontMetricsF(captionFont(captionFontFamily(QStringLiteral("Helvetica")), fontSize))
            .ascent();
    enum Column { Left, Middle, Right };
    enum Row { Top, Centre, Bottom };
    const struct
    {
        const char* alignment;
        Column column;
        Row row;
    } rows[] = {
        {"Top Left", Left, Top},           {"Top Middle", Middle, Top},
        {"Top Right", Right, Top},         {"Center Left", Left, Centre},
        {"Center Middle", Middle, Centre}, {"Center Right", Right, Centre},
        {"Bottom Left", Left, Bottom},     {"Bottom Middle", Middle, Bottom},
        {"Bottom Right", Right, Bottom},   {"bottom right", Right, Bottom},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.alignment);
        StageHarness h;
        captionSettings(h, row.alignment);
        const QRect ink = stampedInk(h, whitePage());
        ASSERT_FALSE(ink.isEmpty());
        switch (row.column) {
        case Left:  // left edge at 1, plus the glyph's side bearing
            EXPECT_GE(ink.left(), 1);
            EXPECT_LE(ink.left(), 8);
            break;
        case Middle:
            // QRect::right() is the last column inside, hence the + 1: ink from 242 to 357 has its
            // middle at (242 + 357 + 1) / 2 = 300.
            EXPECT_NEAR((ink.left() + ink.right() + 1) / 2.0, pageWidth / 2.0, 3.0);
            break;
        case Right:  // right edge 5 pixels from the page's, less the side bearing
            EXPECT_LE(ink.right(), pageWidth - 5);
            EXPECT_GE(ink.right(), pageWidth - 13);
            break;
        }
        // "H" stands on the baseline: its ink ends just above it.
        const int baseline = ink.bottom() + 1;
        switch (row.row) {
        case Top:
            EXPECT_NEAR(baseline, ascent, 1.5);
            break;
        case Centre:
            // The formula places the baseline, not the middle of the letters: an ascent of 40
            // would put it at (400 - 40) / 2 = 180, with the letters above that.
            EXPECT_NEAR(baseline, (pageHeight - ascent) / 2.0, 1.5);
            break;
        case Bottom:
            // The baseline must lie between 375 and 395: the 5 pixels of margin are kept, and at
            // most half the font size is left for what hangs below the line.
            EXPECT_LT(baseline, pageHeight - 5);
            EXPECT_GT(baseline, pageHeight - 5 - fontSize / 2);
            break;
        }
    }
}

TEST(CaptionStamp, BottomLeavesRoomForWrappedLines)
{
    StageHarness h;
    captionSettings(h, "Bottom Left", "HHH HHH HHH");
    // 180 pixels of wrap width hold one word a line: three lines.
    const QRect ink = stampedInk(h, whitePage(200, 400));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.height(), 2 * fontSize);
    EXPECT_LT(ink.bottom(), 400 - 5);
    // It is the last line that must end between 375 and 395. Placed as if it were one line, the
    // block would run off the page and be cut at its lower edge.
    EXPECT_GT(ink.bottom(), 400 - 5 - fontSize / 2);
}

// The ink of a picture: how far it is from white, summed over its pixels. Moving a caption
// by a fraction of a pixel changes its edges, not its ink.
double inkOf(const QImage& image)
{
    // Each pixel adds 0 for white up to 255 for black. A black pixel spread over two as greys 127
    // and 128 adds 128 + 127, the same 255.
    double ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += 255 - qGray(image.pixel(x, y));
    }
    return ink;
}

// A caption too long for one line wraps at the page's width less 20 and is placed by the
// width it is drawn at: at every position all of its lines are on the page, as whole as
// at Top Left, and no line reaches the page's edge, where a cut line would.
TEST(CaptionStamp, AWrappedCaptionLiesWhollyOnThePage)
{
    // The last caption has no blank to break at, so it can only fit if the word itself is broken.
    const struct
    {
        const char* label;
        const char* text;
        int size;
        int width;
        int height;
    } captions[] = {
        {"a sentence of three lines",
         "Quorvane stamps this rather long caption on every page that it converts", 40, 600, 400},
        {"a large size, a word a line", "Large caption text", 150, 600, 900},
        {"a word wider than the page", "HHHHHHHHHH", 40, 200, 100},
    };
    const char* alignments[] = {"Top Left",    "Top Middle",    "Top Right",
                                "Center Left", "Center Middle", "Center Right",
                                "Bottom Left", "Bottom Middle", "Bottom Right"};
    for (const auto& caption : captions) {
        StageHarness h;
        captionSettings(h, "Top Left", caption.text);
        h.snapshot.mtextsize = caption.size;
        // Top Left serves as the reference: the other positions must show the same lines, only
        // moved.
        PageState whole = whitePage(caption.width, caption.height);
        stampCaption(h.context(), whole);
        const QRect wholeInk = inkBounds(whole.image);
        // Makes sure that the caption really wraps; on a single line the checks below would say
        // nothing about wrapped text.
        ASSERT_GT(wholeInk.height(), caption.size) << caption.label;  // more than one line
        for (const char* alignment : alignments) {
            SCOPED_TRACE(std::string(caption.label) + ", " + alignment);
            captionSettings(h, alignment, caption.text);
            // Needed again on each pass, because captionSettings has just set the size back to 40.
            h.snapshot.mtextsize = caption.size;
            PageState page = whitePage(caption.width, caption.height);
            stampCaption(h.context(), page);
            const QRect ink = inkBounds(page.image);
            if (ink.isEmpty()) {
                ADD_FAILURE() << "nothing is drawn";
                // Goes on with the next position, where an ASSERT would end the whole test; the
                // bounds of an empty rectangle would only add misleading failures.
                continue;
            }
            EXPECT_GT(ink.left(), 0);
            EXPECT_GT(ink.top(), 0);
            // The outermost pixels must stay white: on a page 600 wide the ink may reach column
            // 598, not 599. Ink in the last column could be a line cut off there.
            EXPECT_LT(ink.right(), caption.width - 1);
            EXPECT_LT(ink.bottom(), caption.height - 1);
            // Equal size means the same line breaks at each position. The sum of ink may differ by
            // one percent, as a shift by part of a pixel blends the edges anew, while a lost piece
            // of text would take away more.
            EXPECT_EQ(ink.size(), wholeInk.size());
            EXPECT_NEAR(inkOf(page.image), inkOf(whole.image), inkOf(whole.image) * 0.01);
        }
    }
}

// Hashes the raw memory, so the pixel format counts as well as the colours. It suits formats
// without padding at the line ends, such as the 32-bit one used here, since padding bytes need not
// have a fixed value. Reading through constBits() avoids a copy of the picture.
std::string pictureHash(const QImage& image)
{
    return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(image.constBits()),
                                                   image.sizeInBytes()),
                                    QCryptographicHash::Sha1)
        .toHex()
        .toStdString();
}

// A caption that fits the page is drawn exactly where and as it always was: these are the
// pictures of the placement before wrapped captions were placed by their drawn width.
TEST(CaptionStamp, ACaptionThatFitsIsDrawnAsBefore)
{
    const struct
    {
        const char* alignment;
        const char* text;
        qint64 xpad;
        qint64 ypad;
        // Depends on each pixel, smoothed edges included, and so on the installed fonts and on how
        // Qt draws text. A mismatch tells that something changed, not what.
        const char* sha1;
    } rows[] = {
        {"Top Left", "HHHH", 0, 0, "4faede4c292564a5c0ee3582939fff7566b590cd"},
        {"Top Middle", "HHHH", 0, 0, "21404d3fd5fe2977c17123332508e852705371f4"},
        {"Top Right", "HHHH", 0, 0, "47f67ec32730cef7192c615fcd1e627c4e0c985c"},
        {"Center Left", "HHHH", 0, 0, "9c6168f962103543ee85d1f0ce5bc3770f921f06"},
        {"Center Middle", "HHHH", 0, 0, "d1cf4d5d408e011bca7c3a5b2bf9616674d237dc"},
        {"Center Right", "HHHH", 0, 0, "1642c95d1380a3a9710dcc71541750871b62abe4"},
        {"Bottom Left", "HHHH", 0, 0, "8c05f265694593980de0fee990700212525a70d7"},
        {"Bottom Middle", "HHHH", 0, 0, "1d7f0af8a58d249cb0c9b417a86fca1d5c63f6d0"},
        {"Bottom Right", "HHHH", 0, 0, "606c67c22486d875c3decd5250942846c961eb99"},
        {"Diagonal", "HHHH", 0, 0, "761d5cf25d9888515bc5c2b98912b16a3fbc532c"},
        {"Top Right", "Quorvane 5.1 \nsecond line, longer", 0, 0,
         "5ad45545963ba6c571012b781628967c7985c516"},
        {"Center Middle", "Two\r\nlines", 0, 0, "4fc1e2b260745e724db315d81ae41a0379ffe6aa"},
        {"Bottom Middle", "Padded", 15, -10, "b9c1e815ea0c93882cbacbd918d468fdacb80c75"},
        {"Top Middle", "Moved aside", -30, 20, "8e8fc00f350ba53e4b1d64aa050cd6dfd8f3e011"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.alignment) + " " + row.text);
        StageHarness h;
        captionSettings(h, row.alignment, row.text);
        h.snapshot.mtextxpad = row.xpad;
        h.snapshot.mtextypad = row.ypad;
        PageState page = whitePage();
        stampCaption(h.context(), page);
        EXPECT_EQ(pictureHash(page.image), row.sha1);
    }
}

TEST(CaptionStamp, DiagonalRisesToTheRightThroughTheCentre)
{
    StageHarness h;
    // Ten letters make the text long against its height. The line fitted below then follows the
    // direction of the text; with a short caption the height of the letters would flatten the
    // slope.
    captionSettings(h, "Diagonal", "HHHHHHHHHH");
    PageState page = whitePage(600, 600);
    stampCaption(h.context(), page);
    // Sums for a straight line fitted by least squares through the dark pixels.
    double n = 0, sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (int y = 0; y < page.image.height(); ++y) {
        for (int x = 0; x < page.image.width(); ++x) {
            // Leaves out the pale pixels of the smoothed edges.
            if (qGray(page.image.pixel(x, y)) < 128) {
                n += 1;
                sx += x;
                sy += y;
                sxy += double(x) * y;
                sxx += double(x) * x;
            }
        }
    }
    // Without dark pixels the divisions below would be by zero.
    ASSERT_GT(n, 100);
    const double mx = sx / n, my = sy / n;
    // Covariance over variance. For the points (0,2), (1,1) and (2,0) both means are 1, so it is
    // (1/3 - 1) / (5/3 - 1) = -1, which on a page whose y grows downwards is a line rising to the
    // right.
    const double slope = (sxy / n - mx * my) / (sxx / n - mx * mx);
    // Centred on ((Wp - F) / 2, (Hp - A) / 2), turned 45 degrees: y falls as x grows.
    EXPECT_NEAR(mx, (600 - fontSize) / 2.0, fontSize);
    // The formula puts the centre half an ascent above 300; the tolerance of 40 pixels covers
    // that.
    EXPECT_NEAR(my, 300, fontSize);
    EXPECT_NEAR(slope, -1.0, 0.15);
}

TEST(CaptionStamp, OffsetsMoveTheCaption)
{
    // The diagonal is included because its offset must follow the page's axes, not the turned
    // text.
    for (const char* alignment : {"Top Left", "Center Middle", "Diagonal"}) {
        SCOPED_TRACE(alignment);
        StageHarness h;
        captionSettings(h, alignment);
        const QRect plain = stampedInk(h, whitePage());
        h.snapshot.mtextxpad = 15;
        h.snapshot.mtextypad = 25;
        const QRect moved = stampedInk(h, whitePage());
        // Whole-pixel offsets leave the smoothing of the edges alone, so the bounds must match
        // exactly: 15 to the right and 25 down.
        EXPECT_EQ(moved, plain.translated(15, 25));
    }
}

// Finds a pixel that a letter covers fully, as edge pixels come out lighter. That value gives the
// opacity of the caption; a page left white gives 255.
int darkestGray(const QImage& image)
{
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
    return darkest;
}

// Black at half strength over white gives 255 * 0.5, about 128, and opaque black gives 0. In TIFF
// modes no compression, G3 and G4 force the opaque drawing, while LZW keeps the 50 percent. The
// custom format keeps it too, even with its compression set to none.
TEST(CaptionStamp, TransparencyAndTheTiffRule)
{
    using C = TiffCompression;
    const struct
    {
        const char* label;
        QString mode;
        TiffCompression compression;
        const char* alignment;
        int darkest;
    } rows[] = {
        {"JPEG draws at 50%", outputmode::SinglePageJpeg, C::None, "Top Left", 128},
        {"TIFF, no compression: opaque", outputmode::SinglePageTiff, C::None, "Top Left", 0},
        {"TIFF, CCITT G4: opaque", outputmode::SinglePageTiff, C::CcittG4, "Top Left", 0},
        {"TIFF, LZW: 50%", outputmode::SinglePageTiff, C::Lzw, "Top Left", 128},
        {"merged TIFF, CCITT G3: opaque", outputmode::MergeMultipageTiff, C::CcittG3, "Top Left",
         0},
        {"custom format looks at the mode only", outputmode::CustomPageFormat, C::None, "Top Left",
         128},
        {"diagonal at 50%", outputmode::SinglePagePng, C::None, "Diagonal", 128},
        {"diagonal, TIFF CCITT G4: opaque", outputmode::OneFileOneMultipageTiff, C::CcittG4,
         "Diagonal", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        StageHarness h;
        captionSettings(h, row.alignment);
        h.snapshot.mimageformat = row.mode;
        h.snapshot.mtiffcompression = row.compression;
        h.snapshot.mtexttransparencyp = 50;
        h.snapshot.mtexttransparency = 0.5;
        PageState page = whitePage();
        stampCaption(h.context(), page);
        // The 2 allows for rounding in the blending.
        EXPECT_NEAR(darkestGray(page.image), row.darkest, 2);
    }
}

TEST(CaptionStamp, ColouredCaptionOnAOneBitPage)
{
    StageHarness h;
    captionSettings(h, "Center Middle");
    // Only red is raised; the other two parts stay at the harness's values, which give black when
    // nothing is set.
    h.env.textRed = 255;
    // A one-bit picture has no room for red beside black and white, so stamping has to give the
    // page a picture in another format.
    PageState page = whitePage(pageWidth, pageHeight, QImage::Format_Mono);
    stampCaption(h.context(), page);
    EXPECT_FALSE(page.image.hasAlphaChannel());
    bool red = false;
    for (int y = 0; y < page.image.height() && !red; ++y) {
        // Both loops end at the first match. Equality asks for a pixel that is fully covered,
        // since a blended edge would be a paler red.
        for (int x = 0; x < page.image.width() && !red; ++x)
            red = page.image.pixel(x, y) == qRgb(255, 0, 0);
    }
    EXPECT_TRUE(red);
}

// Stages will run on worker threads: the same page drawn off the main thread comes out
// the same, and the picture the page shares with its input is not drawn on.
TEST(CaptionStamp, SameResultOnAWorkerThreadAndSourceUntouched)
{
    StageHarness h;
    captionSettings(h, "Diagonal");
    const QImage source = test::solidPage(pageWidth, pageHeight);
    PageState here = whitePage();
    // QImage shares its pixels on assignment, so here, there and source start on the same memory,
    // and drawing must detach first.
    here.image = source;
    stampCaption(h.context(), here);

    PageState there = whitePage();
    there.image = source;
    std::thread worker([&] { stampCaption(h.context(), there); });
    // Joined before there is read, which would otherwise race with the drawing. The two stampings
    // do not overlap in time.
    worker.join();

    EXPECT_EQ(here.image, there.image);
    EXPECT_TRUE(inkBounds(source).isEmpty());
    // Guards the comparison above, which two blank pages would pass as well.
    EXPECT_FALSE(inkBounds(here.image).isEmpty());
}

}  // namespace
}  // namespace qrvn
