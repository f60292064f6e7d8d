/*
 * Checks how the main window's controls are turned into the typed values a conversion works from.
 * The two readers of typed text, one for leading numbers and one for name patterns, are tested
 * alone with tables of input and expected result. The fixture then builds a control model and
 * blanks it; a test sets controls by name and takes one snapshot of them with populatesettings.
 * Many settings are looked at twice, as the text the control held and as the enum value or number
 * derived from it.
 */
#include "engine/context/ConversionSnapshot.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/LeadingNumber.h"

#include <gtest/gtest.h>

#include <memory>

namespace qrvn {
namespace {

struct NumberCase
{
    const char* text;
    double value;
    // The fraction is cut towards zero and not rounded down, so -3.5 gives -3 and 12.9 gives 12.
    qint64 truncated;
};

TEST(LeadingNumber, ReadsTheNumberAtTheStartOfTheText)
{
    // Reading skips leading spaces and stops at the first character that does not continue a plain
    // decimal number: "1e5" gives 1 and "0x1F" gives 0. Text without a number, a lone sign
    // included, gives 0 and no error. A number beyond qint64 is held at the largest qint64, while
    // the double still carries 1e23.
    const NumberCase cases[] = {
        {"12.9", 12.9, 12}, {"-3.5", -3.5, -3},
        {"80px", 80, 80},   {"", 0, 0},
        {"abc", 0, 0},      {"1200.7", 1200.7, 1200},
        {"  42", 42, 42},   {"+7x", 7, 7},
        {".5", 0.5, 0},     {"-", 0, 0},
        {"1e5", 1, 1},      {"0x1F", 0, 0},
        {"12.5", 12.5, 12}, {"99999999999999999999999", 1e23, std::numeric_limits<qint64>::max()},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(leadingNumberValue(QString::fromUtf8(c.text)), c.value);
        EXPECT_EQ(leadingNumber(QString::fromUtf8(c.text)), c.truncated);
    }
}

TEST(NamePattern, AddsThePageTokenOnlyWhenNoNumberTokenIsThere)
{
    // Blank text, spaces included, gives the default pattern. Other text is kept untrimmed and
    // gets a space and the token, so the two spaces after "Scan" become three. A token already
    // there is recognised whatever its case, as {PAGENO} shows, and {RunningNo} counts as a number
    // token too.
    const std::pair<const char*, const char*> cases[] = {
        {"", "{filename} {pageno}"},
        {"   ", "{filename} {pageno}"},
        {"Scan", "Scan {PageNo}"},
        {"  Scan  ", "  Scan   {PageNo}"},
        {"Scan {RunningNo}", "Scan {RunningNo}"},
        {"Scan {PAGENO}", "Scan {PAGENO}"},
    };
    for (const auto& [typed, pattern] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(namePattern(QString::fromUtf8(typed)), QString::fromUtf8(pattern));
    }
}

class PopulateSettings : public ::testing::Test
{
protected:
    // Blanking the model first means that a value in the snapshot comes from the test's own
    // settings or from a reading rule, not from what the window starts with.
    PopulateSettings() : controls(ControlModel::createMainWindow()) { controls->clearAll(); }
    std::unique_ptr<ControlModel> controls;
};

TEST_F(PopulateSettings, AppliesEachReadingRule)
{
    auto& c = *controls;
    c.popup(QStringLiteral("imageformat"))
        .selectText(QStringLiteral("Extract to Multiple Single Page JPEG"));
    // The spaces around this name must survive, as must those of the caption below; only the PDF
    // title is trimmed.
    c.text(QStringLiteral("combinefilename")).setText(QStringLiteral(" Combine.tif "));
    c.text(QStringLiteral("texttransparency")).setText(QStringLiteral("12.5"));
    c.text(QStringLiteral("picwidth")).setText(QStringLiteral("800px"));
    c.text(QStringLiteral("picheight")).setText(QStringLiteral("1200.7"));
    c.text(QStringLiteral("pdftitle")).setText(QStringLiteral("  Title  "));
    c.text(QStringLiteral("textcaption")).setText(QStringLiteral("  Caption  "));
    c.popup(QStringLiteral("dotperinch")).selectText(QStringLiteral("300"));
    c.popup(QStringLiteral("tiffcompression")).selectText(QStringLiteral("Packbits"));
    c.popup(QStringLiteral("watermarkresizeto")).setSelectedIndex(3);
    c.popup(QStringLiteral("resizingmethod")).selectText(QStringLiteral("2x"));
    c.popup(QStringLiteral("textalignment")).selectText(QStringLiteral("Diagonal"));
    c.popup(QStringLiteral("textappearon")).selectText(QStringLiteral("Odd Pages"));
    c.popup(QStringLiteral("watermarkalignment")).selectText(QStringLiteral("Bottom Right"));
    c.popup(QStringLiteral("watermarkappearon")).selectText(QStringLiteral("Last Page"));
    c.range(QStringLiteral("qualityslider")).setValue(80);
    c.checkBox(QStringLiteral("grayscale")).setChecked(true);

    const ConversionSnapshot s = populatesettings(c);
    EXPECT_EQ(s.mimageformat, QStringLiteral("Extract to Multiple Single Page JPEG"));
    EXPECT_EQ(s.outputMode, OutputMode::SinglePageJpeg);
    EXPECT_EQ(s.mresizingmethod, QStringLiteral("2x"));
    EXPECT_EQ(s.resizeMethod, ResizeMethod::Times2);
    EXPECT_EQ(s.mtextalignment, QStringLiteral("Diagonal"));
    EXPECT_EQ(s.captionPosition, StampPosition::Diagonal);
    EXPECT_EQ(s.captionAppearOn, AppearOn::OddPages);
    EXPECT_EQ(s.watermarkPosition, StampPosition::BottomRight);
    EXPECT_EQ(s.watermarkAppearOn, AppearOn::LastPage);
    EXPECT_EQ(s.mcombinefilename, QStringLiteral(" Combine.tif "));
    EXPECT_EQ(s.mmultitiffilename, s.mcombinefilename);
    // The whole percentage is cut to 12, but the opacity is worked out from the uncut 12.5: 1 -
    // 12.5 / 100 = 0.875. Deriving it from the cut value would give 0.88.
    EXPECT_EQ(s.mtexttransparencyp, 12);
    EXPECT_DOUBLE_EQ(s.mtexttransparency, 0.875);
    EXPECT_EQ(s.mpicwidth, 800);
    EXPECT_EQ(s.mpicheight, 1200);
    EXPECT_EQ(s.mpdftitle, QStringLiteral("Title"));
    EXPECT_EQ(s.mtextcaption, QStringLiteral("  Caption  "));
    EXPECT_EQ(s.mdotperinch, Resolution(300));
    EXPECT_EQ(s.mtiffcompression, TiffCompression::Packbits);
    EXPECT_EQ(s.mwatermarksize, 3);
    EXPECT_EQ(s.mwatermarksizep, c.popup(QStringLiteral("watermarkresizeto")).selectedText());
    EXPECT_EQ(s.mquality, 80);
    EXPECT_TRUE(s.mgrayscale);
    EXPECT_FALSE(s.mcolorinversion);
    // The name format control was left blank, so its value is the default pattern and not an empty
    // string.
    EXPECT_EQ(s.msinglenameformat, QStringLiteral("{filename} {pageno}"));
}

TEST_F(PopulateSettings, BlankControlsGiveNeutralValues)
{
    // The resolution is the one control set here; the others stay as clearAll left them.
    controls->popup(QStringLiteral("dotperinch")).selectText(QStringLiteral("As Is"));
    const ConversionSnapshot s = populatesettings(*controls);
    EXPECT_TRUE(s.mdotperinch.isAsIs());
    EXPECT_EQ(s.mtiffcompression, TiffCompression::None);
    EXPECT_EQ(s.outputMode, OutputMode::Unlisted);
    EXPECT_EQ(s.resizeMethod, ResizeMethod::AsIs);
    EXPECT_EQ(s.captionPosition, StampPosition::Unlisted);
    // A blank page choice means no page at all, whereas a blank position is merely Unlisted.
    EXPECT_EQ(s.captionAppearOn, AppearOn::NoPage);
    EXPECT_EQ(s.watermarkPosition, StampPosition::Unlisted);
    EXPECT_EQ(s.watermarkAppearOn, AppearOn::NoPage);
    EXPECT_EQ(s.mtexttransparencyp, 0);
    // Zero transparency is full opacity: 1 - 0 / 100.
    EXPECT_DOUBLE_EQ(s.mtexttransparency, 1.0);
    EXPECT_TRUE(s.mcombinefilename.isEmpty());
    EXPECT_TRUE(s.mmultitiffilename.isEmpty());
    EXPECT_EQ(s.mzoomfactor, 0);
}

}  // namespace
}  // namespace qrvn
