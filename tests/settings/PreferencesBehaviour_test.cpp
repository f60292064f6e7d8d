/*
 * Checks how the preference controls act on each other once a PreferencesBehaviour is attached to
 * a control model. The tests change a control as a user would and read the partner controls back.
 * Some pairs follow at once, while the percentage and quality fields wait for a timer, whose
 * action the tests call directly instead of waiting for it. The key filter for offset fields is a
 * static function and needs no controls.
 */
#include "settings/PreferencesBehaviour.h"

#include "mainwindow/ControlNames.h"
#include "support/SettingsFixtures.h"

#include <QColor>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;
namespace cn = controlname;

struct Page
{
    // Declared before behaviour, which is built on *c and must not outlive it: members are built
    // in this order and destroyed in reverse.
    std::unique_ptr<ControlModel> c = test::mainWindowControls();
    PreferencesBehaviour behaviour{*c};
};

TEST(PreferencesBehaviour, EditableFieldsMoveTheirSlidersAtTheTick)
{
    // Text without a number counts as 0, and 150 is held at the slider's end, 100. When the slider
    // moves, its whole number is written back to the field. In the 55.9 row the value is cut to
    // 55, where the slider already stands, so nothing moves and the field keeps its fraction.
    const struct
    {
        QLatin1StringView field;
        QLatin1StringView slider;
        qint64 before;
        const char* typed;
        qint64 slider_after;
        const char* field_after;
    } rows[] = {
        {cn::percentage, cn::percentageslider, 10, "75", 75, "75"},
        {cn::percentage, cn::percentageslider, 40, "", 0, "0"},
        {cn::percentage, cn::percentageslider, 55, "55.9", 55, "55.9"},
        {cn::quality, cn::qualityslider, 20, "abc", 0, "0"},
        {cn::quality, cn::qualityslider, 20, "150", 100, "100"},
        {cn::cquality, cn::ctiffjpgquality, 70, "12", 12, "12"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.field.data()) + " " + row.typed);
        Page page;
        page.c->range(row.slider).setValue(row.before);
        EXPECT_EQ(page.c->text(row.field).text(), QString::number(row.before));
        page.c->text(row.field).setText(QString::fromLatin1(row.typed));
        // The slider updates its field at once, but typing must not move the slider before the
        // timer's action runs, or half-typed numbers would already count.
        EXPECT_EQ(page.c->range(row.slider).value(), row.before);
        page.behaviour.perquatimer_Action();
        EXPECT_EQ(page.c->range(row.slider).value(), row.slider_after);
        EXPECT_EQ(page.c->text(row.field).text(), QString::fromLatin1(row.field_after));
    }
}

TEST(PreferencesBehaviour, AFieldNotTypedIntoLeavesItsSliderAlone)
{
    Page page;
    // Start values: the quality field reads "0" beside a slider at 85.
    page.behaviour.followFields();
    // Copying the field without asking whether it was typed into would pull the slider from 85
    // down to 0.
    EXPECT_EQ(page.c->range(cn::qualityslider).value(), 85);
    EXPECT_EQ(page.behaviour.perquatimer().interval(), 500);
    EXPECT_TRUE(page.behaviour.perquatimer().isActive());
}

TEST(PreferencesBehaviour, TransparencyPairs)
{
    Page page;
    int redraws = 0;
    QObject::connect(&page.behaviour, &PreferencesBehaviour::watermarkPreviewChanged,
                     [&redraws] { ++redraws; });
    // The caption pair works at once in both directions. The watermark slider fills its field, but
    // typing 10 there leaves the slider at 60.
    page.c->range(cn::texttransparencyslider).setValue(30);
    EXPECT_EQ(page.c->text(cn::texttransparency).text(), u"30"_s);
    page.c->text(cn::texttransparency).setText(u"45"_s);
    EXPECT_EQ(page.c->range(cn::texttransparencyslider).value(), 45);
    page.c->range(cn::watermarktransparencyslider).setValue(60);
    EXPECT_EQ(page.c->text(cn::watermarktransparency).text(), u"60"_s);
    // The single redraw comes from the watermark slider; the two caption changes before it must
    // not count.
    EXPECT_EQ(redraws, 1);
    page.c->text(cn::watermarktransparency).setText(u"10"_s);
    EXPECT_EQ(page.c->range(cn::watermarktransparencyslider).value(), 60);
}

TEST(PreferencesBehaviour, ShowBoxesUnmaskTheirOwnFieldAtOnce)
{
    Page page;
    page.c->text(cn::pdfuserpassword).setText(u"pw"_s);
    EXPECT_TRUE(page.c->text(cn::pdfuserpassword).isMasked());
    page.c->checkBox(cn::showuserpassword).setChecked(true);
    EXPECT_FALSE(page.c->text(cn::pdfuserpassword).isMasked());
    EXPECT_TRUE(page.c->text(cn::pdfmasterpassword).isMasked());
    page.c->checkBox(cn::showuserpassword).setChecked(false);
    EXPECT_TRUE(page.c->text(cn::pdfuserpassword).isMasked());
    EXPECT_EQ(page.c->text(cn::pdfuserpassword).text(), u"pw"_s);
}

TEST(PreferencesBehaviour, ArchivalVersionsForceThePermissions)
{
    const struct
    {
        int version;
        bool forced;
    } rows[] = {{5, false}, {6, true}, {14, true}};
    // Rows 5 and 6 are the two sides of the limit, and 14 is a far row. The permissions and the
    // password option are set before the version, since the change of version is what sets them
    // off. Copying and printing are switched on, annotation is left alone.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        Page page;
        page.c->checkBox(cn::allowcopy).setChecked(false);
        page.c->checkBox(cn::allowprint).setChecked(false);
        page.c->checkBox(cn::allowannotation).setChecked(false);
        page.c->popup(cn::pdfpasswordoptions).setSelectedIndex(2);
        page.c->popup(cn::pdfversionnumber).setSelectedIndex(row.version);
        EXPECT_EQ(page.c->checkBox(cn::allowcopy).isChecked(), row.forced);
        EXPECT_EQ(page.c->checkBox(cn::allowprint).isChecked(), row.forced);
        EXPECT_FALSE(page.c->checkBox(cn::allowannotation).isChecked());
        EXPECT_EQ(page.c->popup(cn::pdfpasswordoptions).selectedIndex(), row.forced ? 0 : 2);
        // The rule acts at the change only.
        page.c->popup(cn::pdfpasswordoptions).setSelectedIndex(2);
        EXPECT_EQ(page.c->popup(cn::pdfpasswordoptions).selectedIndex(), 2);
    }
}

TEST(PreferencesBehaviour, TheCaptionColourKeepsRedGreenAndBlue)
{
    Page page;
    // The alpha of 40 has no slider to go to and is dropped.
    page.behaviour.setCaptionColour(QColor(255, 128, 0, 40));
    EXPECT_EQ(page.c->range(cn::mtextred).value(), 255);
    EXPECT_EQ(page.c->range(cn::mtextgreen).value(), 128);
    EXPECT_EQ(page.c->range(cn::mtextblue).value(), 0);
}

TEST(PreferencesBehaviour, OffsetFieldsTakeNumbersOnly)
{
    // A second point is refused, and so is a minus after a digit or in a text that already has
    // one. Letters and the space are refused even in an empty field. Among the control codes 8,
    // 127 and 28 to 30 pass, while 31 does not.
    const struct
    {
        char16_t key;
        const char* text;
        qsizetype selectionStart;
        bool refused;
    } rows[] = {
        {u'7', "12", 2, false}, {u'.', "12", 2, false}, {u'.', "1.2", 3, true},
        {u'-', "", 0, false},   {u'-', "5", 1, true},   {u'-', "-5", 0, true},
        {u'a', "", 0, true},    {u' ', "", 0, true},    {8, "12", 2, false},
        {127, "12", 0, false},  {28, "1", 1, false},    {29, "1", 0, false},
        {30, "1", 0, false},    {31, "1", 0, true},
    };
    for (const auto& row : rows) {
        // The key is traced as a number because several rows use codes that cannot be printed.
        SCOPED_TRACE(std::to_string(int(row.key)) + " in " + row.text);
        EXPECT_EQ(PreferencesBehaviour::refusesOffsetKey(
                      QChar(row.key), QString::fromLatin1(row.text), row.selectionStart),
                  row.refused);
    }
}

}  // namespace
}  // namespace qrvn
