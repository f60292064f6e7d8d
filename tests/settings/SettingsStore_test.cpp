/*
 * Drives SettingsStore against a model of the window's controls, then checks control states,
 * stored values and the returned report, where an empty string means nothing to tell. The table
 * tests put a raw value under a setting's key, let loadsettings turn it into control state and
 * compare that with the row. Tests about the file itself use a real PreferencesFile in a temporary
 * folder. A later start is played by building a new model and store over the same preferences and
 * credentials, the only state then carried across. Passwords travel separately, through the fake
 * credential store.
 */
#include "settings/SettingsStore.h"

#include "mainwindow/ControlNames.h"
#include "platform/system/PreferencesFile.h"
#include "platform/system/WorkingFolder.h"
#include "settings/PreferencesBehaviour.h"
#include "support/FakeCredentialStore.h"
#include "support/MemoryPreferences.h"
#include "support/SettingsFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;
namespace cn = controlname;

// Loading does not offer all five: FirstStartGivesTheDefaults expects DejaVu Sans, Liberation Mono
// and NotoAl in the caption font menu, in this order, and the other two left out. Changing a name
// here changes that expected list.
const QStringList kFonts{u"DejaVu Sans"_s, u"Royal Serif"_s, u"AL Sample"_s, u"Liberation Mono"_s,
                         u"NotoAl"_s};

// A value of every stored control that is not its start value and that the defaults
// leave alone.
void setEveryStoredControl(ControlModel& c)
{
    // The form alone decides the cast, and static_cast checks nothing at run time. A control whose
    // form does not match its class would be undefined behaviour here, and in stateOf as well.
    for (Control* control : c.storedControls()) {
        const QString key = control->setting().key;
        switch (control->setting().form) {
        case ControlSetting::Form::RowIndex: {
            auto& popup = static_cast<PopupControl&>(*control);
            // The last row is picked because it differs from a start row of 0 and is in range for
            // menus of different lengths. The font menu gets its rows from loadsettings, so this
            // has to run after a load to reach a font of the list.
            popup.setSelectedIndex(int(popup.items().size()) - 1);
            break;
        }
        case ControlSetting::Form::Boolean: {
            auto& box = static_cast<CheckBoxControl&>(*control);
            box.setChecked(!box.isChecked());
            break;
        }
        case ControlSetting::Form::Text:
            // The key inside the text makes each field's value different, so two mixed-up settings
            // show. The outer spaces, quotes, "<" and "&" test that storing neither trims the text
            // nor damages special characters.
            static_cast<TextControl&>(*control).setText(u" <"_s + key + u"> & \"x\" "_s);
            break;
        case ControlSetting::Form::Number:
            // Deriving the number from the key's length gives predictable values: "quality" has 7
            // letters and becomes 37, "cquality" has 8 and becomes 38. The round-trip test expects
            // just these two in the fields beside the sliders.
            static_cast<RangeControl&>(*control).setValue(key.size() + 30);
            break;
        }
    }
    // A version below the archival ones, so the permission rule leaves the boxes as set.
    c.popup(cn::pdfversionnumber).setSelectedIndex(5);
    // Replaces the text from the loop, because loading settles this name: "report" comes back as
    // "report.pdf". A value without the ending would not survive the round trip unchanged.
    c.text(cn::mergefilename).setText(u"merged.pdf"_s);
}

// The state of a stored control as text, for comparing two models.
QString stateOf(const Control& control)
{
    // Menus are compared by row number, not by row text, so both models need the same rows for the
    // comparison to mean anything. The switch has no default, which lets a compiler warn when a
    // form is added without a case.
    switch (control.setting().form) {
    case ControlSetting::Form::RowIndex:
        return QString::number(static_cast<const PopupControl&>(control).selectedIndex());
    case ControlSetting::Form::Boolean:
        return static_cast<const CheckBoxControl&>(control).isChecked() ? u"on"_s : u"off"_s;
    case ControlSetting::Form::Text:
        return static_cast<const TextControl&>(control).text();
    case ControlSetting::Form::Number:
        return QString::number(static_cast<const RangeControl&>(control).value());
    }
    // Reached only if the form holds a value without a case above; it also keeps the function from
    // running off its end without a result.
    return {};
}

// Keys whose controls must still hold their start value after a load. setEveryStoredControl
// changes these controls too, so the round-trip test compares them with an untouched model instead
// of the saved one.
const QStringList kNeverRestored{u"savein"_s,        u"savein1"_s,          u"batessavein"_s,
                                 u"AutoHotFolder"_s, u"autoMovetoFolder"_s, u"autosavein"_s};

// Loads the (fresh) preferences file of `folder` into `controls`, lets `set` change them
// and saves them there; the save's report.
QString saveInFolder(const QString& folder, ControlModel& controls,
                     test::FakeCredentialStore& credentials,
                     const std::function<void(ControlModel&)>& set)
{
    // Both objects live only for this call, so a caller that reads the folder afterwards builds
    // its own PreferencesFile and depends on what the save left on disk. The store is declared
    // last and thus destroyed before the preferences it was given.
    platform::PreferencesFile preferences(folder);
    SettingsStore store(controls, preferences, credentials, test::followUpsOf(controls));
    // Loading comes first so that the menus are filled and the defaults applied before the change.
    // After it, the defaults of a load could overwrite what `set` chose.
    store.loadsettings(kFonts);
    set(controls);
    return store.savesettings();
}

TEST(SettingsStore, EverySettingRoundTripsThroughThePreferencesFile)
{
    test::TempDir dir;
    const auto saved = test::mainWindowControls();
    test::FakeCredentialStore credentials;
    ASSERT_EQ(saveInFolder(dir.path(), *saved, credentials, setEveryStoredControl), QString());
    QFile conf(dir.file(u"Quorvane.conf"_s));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    const QByteArray file = conf.readAll();
    // The value saved for this password contains the key name, so one search of the raw bytes
    // catches both an entry under that key and the password itself.
    EXPECT_FALSE(file.contains("pdfuserpassword"));
    EXPECT_FALSE(file.contains("<pdfmasterpassword>"));
    EXPECT_EQ(credentials.items.value(u"pdfuserpassword"_s), u" <pdfuserpassword> & \"x\" "_s);

    // A second model with its own PreferencesFile. Nothing but the folder and the credentials
    // links it to the saved one, so a matching state must have come from there.
    const auto restored = test::mainWindowControls();
    platform::PreferencesFile preferences(dir.path());
    SettingsStore store(*restored, preferences, credentials, test::followUpsOf(*restored));
    EXPECT_EQ(store.loadsettings(kFonts), QString());
    // This model is not loaded, so it supplies the start values for the keys in kNeverRestored.
    const auto fresh = test::mainWindowControls();
    for (const Control* control : saved->storedControls()) {
        const QString key = control->setting().key;
        SCOPED_TRACE(key.toStdString());
        const Control& back = restored->control(control->name());
        if (kNeverRestored.contains(key))
            EXPECT_EQ(stateOf(back), stateOf(fresh->control(control->name())));
        else
            EXPECT_EQ(stateOf(back), stateOf(*control));
    }
    // The fields beside the sliders show the sliders' values.
    EXPECT_EQ(restored->text(cn::quality).text(), u"37"_s);
    EXPECT_EQ(restored->text(cn::cquality).text(), u"38"_s);
}

TEST(SettingsStore, StoredFormsFollowTheKindAndTheSaveSynchronisesOnce)
{
    const auto c = test::mainWindowControls();
    test::MemoryPreferences preferences;
    test::FakeCredentialStore credentials;
    // Saves without a load before it and without follow-ups, so the values below are the model's
    // own start values and the ones set here. That is why quality is 85 here, while a first load
    // settles it at 75.
    SettingsStore store(*c, preferences, credentials);
    c->popup(cn::watermarkappearon).setSelectedIndex(-1);
    c->text(cn::pdfauthorname).setText(u"  Ann  "_s);
    c->range(cn::mtextred).setValue(255);
    c->range(cn::mtextgreen).setValue(128);
    c->text(cn::pdfuserpassword).setText(u""_s);
    ASSERT_EQ(store.savesettings(), QString());

    // One synchronisation covers the whole save, however many values are set.
    EXPECT_EQ(preferences.syncs, 1);
    // The two passwords are not there; the font's family and whether each password is kept
    // in the keyring are.
    EXPECT_EQ(preferences.values.size(), c->storedControls().size() - 2 + 1 + 2);
    // False because the password is empty, although an empty item was written to the credential
    // store. The flag thus tells whether there is a password worth missing, which the keyring
    // tests further down depend on.
    EXPECT_EQ(preferences.values.value(u"userpasswordinkeyring"_s), QVariant(false));
    EXPECT_EQ(preferences.values.value(u"keepdates"_s), QVariant(false));
    // QVariant's comparison also takes an integer 0 as equal to false, so the type is checked
    // separately to pin down that a check box is stored as a bool.
    EXPECT_EQ(preferences.values.value(u"keepdates"_s).typeId(), QMetaType::Bool);
    // Row indexes and numbers are stored as text, and the expected variants hold strings for that
    // reason. A stored integer -1 would not compare equal to the string "-1".
    EXPECT_EQ(preferences.values.value(u"watermarkappearon"_s), QVariant(u"-1"_s));
    EXPECT_EQ(preferences.values.value(u"imageformat"_s), QVariant(u"0"_s));
    EXPECT_EQ(preferences.values.value(u"pdfauthorname"_s), QVariant(u"  Ann  "_s));
    EXPECT_EQ(preferences.values.value(u"textred"_s), QVariant(u"255"_s));
    EXPECT_EQ(preferences.values.value(u"textgreen"_s), QVariant(u"128"_s));
    EXPECT_EQ(preferences.values.value(u"textblue"_s), QVariant(u"0"_s));
    EXPECT_EQ(preferences.values.value(u"quality"_s), QVariant(u"85"_s));
    EXPECT_EQ(preferences.values.value(SettingsStore::FontFamilyKey), QVariant(u"Courier"_s));
    EXPECT_FALSE(preferences.values.contains(u"pdfuserpassword"_s));
    EXPECT_EQ(credentials.writes, (QStringList{u"pdfuserpassword"_s, u"pdfmasterpassword"_s}));
    EXPECT_TRUE(credentials.items.contains(u"pdfuserpassword"_s));
}

TEST(SettingsStore, AFieldTypedIntoBeforeASaveIsStoredAsTyped)
{
    const auto c = test::mainWindowControls();
    PreferencesBehaviour behaviour(*c);
    test::MemoryPreferences preferences;
    test::FakeCredentialStore credentials;
    SettingsFollowUps followUps;
    // Typing changes only the field's text; this hook carries it over to the coupled controls
    // before the save reads them. The lambda holds `behaviour` by reference, so `behaviour` has to
    // outlive the last save.
    followUps.beforeSave = [&behaviour] { behaviour.followFields(); };
    SettingsStore store(*c, preferences, credentials, followUps);
    c->text(cn::percentage).setText(u"42"_s);
    c->text(cn::quality).setText(u"91"_s);
    c->text(cn::cquality).setText(u"12"_s);
    ASSERT_EQ(store.savesettings(), QString());
    EXPECT_EQ(preferences.values.value(u"percentage"_s), QVariant(u"42"_s));
    EXPECT_EQ(preferences.values.value(u"quality"_s), QVariant(u"91"_s));
    EXPECT_EQ(preferences.values.value(u"cquality"_s), QVariant(u"12"_s));
}

TEST(SettingsStore, StoredRowIndexesSelectTheirRowOrCountAsAbsent)
{
    // A stored row is cut towards zero, so "2.9" selects row 2 and "-0.5" row 0. Text that is no
    // number and rows outside the menu count as absent: "abc", "7" and "-2" all leave
    // watermarkappearon at 0. A "-1" stays only in menus that may have no row; batesnoofdigits
    // turns it into 3. In tiffcompression, "8" and "8.9" end on row 7 while "6" stays.
    const struct
    {
        QLatin1StringView popup;
        const char* stored;
        int expected;
    } rows[] = {
        {cn::watermarkappearon, "3", 3},    {cn::watermarkappearon, "2.9", 2},
        {cn::watermarkappearon, "-0.5", 0}, {cn::watermarkappearon, "abc", 0},
        {cn::watermarkappearon, "-1", -1},  {cn::watermarkappearon, "7", 0},
        {cn::watermarkappearon, "-2", 0},   {cn::watermarkappearon, "99", 0},
        {cn::tiffcompression, "8", 7},      {cn::tiffcompression, "8.9", 7},
        {cn::tiffcompression, "6", 6},      {cn::mergemethod, "-1", -1},
        {cn::jpegcolorspace, "-1", 0},      {cn::autoDPI, "1", 1},
        {cn::batesnoofdigits, "-1", 3},     {cn::pdfversionnumber1, "-1", 0},
    };
    for (const auto& row : rows) {
        // Building a std::string from data() reads up to a terminating null, so the control names
        // in the table must be null-terminated literals.
        SCOPED_TRACE(std::string(row.popup.data()) + " " + row.stored);
        const auto c = test::mainWindowControls();
        test::MemoryPreferences preferences;
        test::FakeCredentialStore credentials;
        // The key is asked from the control because it can differ from the control's name:
        // mtextred, for one, is stored under "textred".
        const QString key = c->control(row.popup).setting().key;
        preferences.values.insert(key, QString::fromLatin1(row.stored));
        SettingsStore(*c, preferences, credentials).loadsettings({});
        EXPECT_EQ(c->popup(row.popup).selectedIndex(), row.expected);
    }
}

TEST(SettingsStore, FirstStartGivesTheDefaults)
{
    const auto c = test::mainWindowControls();
    test::MemoryPreferences preferences;
    test::FakeCredentialStore credentials;
    // Removing the folder first is what gives the isDir check below its meaning: the folder can
    // only be there again because the load made it.
    QDir(platform::WorkingFolder::path()).removeRecursively();
    SettingsStore store(*c, preferences, credentials, test::followUpsOf(*c));
    EXPECT_EQ(store.loadsettings(kFonts), QString());

    EXPECT_TRUE(QFileInfo(platform::WorkingFolder::path()).isDir());
    // Three built-in families come first, then an empty row, then the accepted fonts in the order
    // given. Font rows therefore start at index 4, which the caption font test relies on.
    EXPECT_EQ(c->popup(cn::textfonttype).items(),
              (QStringList{u"Courier"_s, u"Helvetica"_s, u"Times"_s, QString(), u"DejaVu Sans"_s,
                           u"Liberation Mono"_s, u"NotoAl"_s}));
    EXPECT_EQ(c->popup(cn::batesfonttype).items().size(), 11);
    EXPECT_EQ(c->text(cn::dateformat).text(), u"{YYYY}{MM}{DD}{HH}{NN}{SS}"_s);
    EXPECT_EQ(c->text(cn::dateformat2).text(), u"{YYYY}{MM}{DD}{HH}{NN}{SS}"_s);
    EXPECT_EQ(c->text(cn::percentage).text(), u"100"_s);
    EXPECT_EQ(c->range(cn::percentageslider).value(), 100);
    EXPECT_EQ(c->text(cn::quality).text(), u"75"_s);
    EXPECT_EQ(c->range(cn::qualityslider).value(), 75);
    EXPECT_EQ(c->text(cn::cquality).text(), u"70"_s);
    EXPECT_EQ(c->range(cn::ctiffjpgquality).value(), 70);
    EXPECT_EQ(c->popup(cn::autoDPI).selectedIndex(), 6);
    EXPECT_EQ(c->popup(cn::AutoTIFFCompression).selectedIndex(), 2);
    // An absent setting gives row 2, whereas a stored "-1" gives row 3 in
    // MenusWithoutARowGetTheirDefaultRow. The two defaults are separate and must not be merged.
    EXPECT_EQ(c->popup(cn::batesnoofdigits).selectedIndex(), 2);
    EXPECT_EQ(c->text(cn::combinefilename).text(), u"Combine.tif"_s);
    EXPECT_TRUE(c->control(cn::combinefilename).isEnabled());
    // Disabled because imageformat is on row 0; with row 8 stored,
    // ShowBoxesAndFirstNameSetTheirDependents finds this menu enabled.
    EXPECT_FALSE(c->control(cn::colorformat).isEnabled());
    EXPECT_FALSE(c->control(cn::bwformat).isEnabled());
    EXPECT_TRUE(c->text(cn::pdfuserpassword).isMasked());
    EXPECT_TRUE(c->text(cn::pdfmasterpassword).isMasked());
    EXPECT_TRUE(c->checkBox(cn::allowcopy).isChecked());
    for (QLatin1StringView colour :
         {cn::mtextred, cn::mtextgreen, cn::mtextblue, cn::bred, cn::bgreen, cn::bblue})
        EXPECT_EQ(c->range(colour).value(), 0);
    // The top byte is the opacity and the lower three are the colour, all 0 here. The value is
    // above the largest 32-bit signed integer, so it has to be held in a wider type.
    EXPECT_EQ(c->range(cn::batescolor).value(), 0xFF000000) << "the swatch is opaque black";
    // A first load must only read: writing here would put empty passwords into the keyring before
    // the user did anything.
    EXPECT_EQ(credentials.writes, QStringList());
}

// What a stored text becomes, the defaults included.
TEST(SettingsStore, StoredTextsAndNumbersAreReadAndThenSettled)
{
    // Whether a text is replaced depends on its exact characters, not on its numeric value. For
    // percentage "0" becomes "75", but "00" and "abc" stay; for quality " 0" and "0.0" stay. Blank
    // handling differs by field: picwidth replaces "" but keeps a single space, while startno
    // replaces both. A changed rule for one field should not be spread to the others.
    const struct
    {
        const char* key;
        QVariant stored;
        QLatin1StringView control;
        QString expected;
    } rows[] = {
        {"batesstartnumber", u""_s, cn::batesstartnumber, u""_s},
        {"textcaption", u""_s, cn::textcaption, u""_s},
        {"fcstartno", u""_s, cn::startno, u"1"_s},
        {"fcstartno", u"   "_s, cn::startno, u"1"_s},
        {"filenameformat", u" "_s, cn::filenameformat, u"{Filename}"_s},
        {"picwidth", u""_s, cn::picwidth, u"0"_s},
        {"picwidth", u" "_s, cn::picwidth, u" "_s},
        {"percentage", u"0"_s, cn::percentage, u"75"_s},
        {"percentage", u"00"_s, cn::percentage, u"00"_s},
        {"percentage", u"abc"_s, cn::percentage, u"abc"_s},
        {"quality", u"0"_s, cn::quality, u"75"_s},
        {"quality", u"0.0"_s, cn::quality, u"0.0"_s},
        {"quality", u" 0"_s, cn::quality, u" 0"_s},
        {"mergefilename", u"report"_s, cn::mergefilename, u"report.pdf"_s},
        {"mergefilename", u"  "_s, cn::mergefilename, u""_s},
        {"combinefilename", u"all.pdf"_s, cn::combinefilename, u"all.tif"_s},
        {"keepdates", u"true"_s, cn::keepdates, {}},
        {"textxalignment", u"1a.-"_s, cn::textxalignment, u"1a.-"_s},
        {"singlenameformat", u""_s, cn::singlenameformat, u""_s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " = " + row.stored.toString().toStdString());
        const auto c = test::mainWindowControls();
        test::MemoryPreferences preferences;
        test::FakeCredentialStore credentials;
        preferences.values.insert(QString::fromLatin1(row.key), row.stored);
        SettingsStore(*c, preferences, credentials, test::followUpsOf(*c)).loadsettings({});
        // A null expected string marks a row about a check box. The rows that expect an empty text
        // use u""_s, which is empty but not null, and so still go to the text comparison.
        if (row.expected.isNull())
            EXPECT_TRUE(c->checkBox(row.control).isChecked());
        else
            EXPECT_EQ(c->text(row.control).text(), row.expected);
    }
}

TEST(SettingsStore, SlidersAndColoursTakeTheLeadingNumber)
{
    // Sliders drop the fraction, so "50.5" gives 50 and "127.9" gives 127, and text without a
    // number gives 0. One key can feed several controls: "batesblue" with "12" sets bblue to 12
    // and the swatch to 0xFF00000C, since 12 is 0x0C in the lowest byte. The expected value is a
    // qint64 because that swatch does not fit an int.
    const struct
    {
        const char* key;
        const char* stored;
        QLatin1StringView control;
        qint64 expected;
    } rows[] = {
        {"percentage", "50.5", cn::percentageslider, 50},
        {"percentage", "abc", cn::percentageslider, 0},
        {"quality", "0.0", cn::qualityslider, 0},
        {"texttransparency", "37.9", cn::texttransparencyslider, 37},
        {"watermarktransparency", "37.9", cn::watermarktransparencyslider, 37},
        {"cquality", "85", cn::ctiffjpgquality, 85},
        {"textred", "127.9", cn::mtextred, 127},
        {"textred", "x", cn::mtextred, 0},
        {"batesblue", "12", cn::bblue, 12},
        {"batesblue", "12", cn::batescolor, 0xFF00000C},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " = " + row.stored);
        const auto c = test::mainWindowControls();
        test::MemoryPreferences preferences;
        test::FakeCredentialStore credentials;
        preferences.values.insert(QString::fromLatin1(row.key), QString::fromLatin1(row.stored));
        SettingsStore(*c, preferences, credentials).loadsettings({});
        EXPECT_EQ(c->range(row.control).value(), row.expected);
    }
}

TEST(SettingsStore, ThePagesCoupledControlsLeaveTheRestoredTextsAlone)
{
    const auto c = test::mainWindowControls();
    // Built before the load so that the coupling of fields and sliders is active while values
    // arrive. The risk is a slider set to 0 writing "0" over a field restored as "0.0".
    PreferencesBehaviour behaviour(*c);
    test::MemoryPreferences preferences;
    test::FakeCredentialStore credentials;
    preferences.values.insert(u"quality"_s, u"0.0"_s);
    preferences.values.insert(u"percentage"_s, u"0"_s);
    preferences.values.insert(u"texttransparency"_s, u"37.9"_s);
    SettingsStore(*c, preferences, credentials).loadsettings({});
    // Runs the same step that a save triggers through beforeSave. It must leave both sides as the
    // load set them: the text "37.9" stays beside a slider at 37.
    behaviour.followFields();
    EXPECT_EQ(c->text(cn::quality).text(), u"0.0"_s);
    EXPECT_EQ(c->range(cn::qualityslider).value(), 0);
    EXPECT_EQ(c->text(cn::percentage).text(), u"75"_s);
    EXPECT_EQ(c->range(cn::percentageslider).value(), 75);
    EXPECT_EQ(c->text(cn::texttransparency).text(), u"37.9"_s);
    EXPECT_EQ(c->range(cn::texttransparencyslider).value(), 37);
}

TEST(SettingsStore, MenusWithoutARowGetTheirDefaultRow)
{
    // The row each menu takes when "-1" is stored. Only the last three may stay without a row; for
    // the others the default is mostly 0, with 3 for the digit menus and 7 for pdfversionnumber.
    const struct
    {
        QLatin1StringView popup;
        int expected;
    } rows[] = {
        {cn::filecase, 0},
        {cn::noofdigits, 3},
        {cn::datetouse1, 0},
        {cn::datetouse2, 0},
        {cn::watermarkalignment, 0},
        {cn::textalignment, 0},
        {cn::watermarkresizeto, 0},
        {cn::imageformat, 0},
        {cn::colorformat, 0},
        {cn::bwformat, 0},
        {cn::resizingmethod, 0},
        {cn::papersize, 0},
        {cn::dotperinch, 0},
        {cn::textappearon, 0},
        {cn::tiffcompression, 0},
        {cn::pdfcompressionlevel, 0},
        {cn::textsize, 0},
        {cn::zoomfactor, 0},
        {cn::zeropadding, 3},
        {cn::pdfversionnumber, 7},
        {cn::batesalignment, 0},
        {cn::batesnoofdigits, 3},
        {cn::batespagemanipulation, 0},
        {cn::batesfontsize, 0},
        {cn::batesfonttype, 0},
        {cn::compressionlevel1, 0},
        {cn::pdfversionnumber1, 0},
        {cn::watermarkappearon, -1},
        {cn::mergemethod, -1},
        {cn::AutoAfterProcessing, -1},
    };
    const auto c = test::mainWindowControls();
    test::MemoryPreferences preferences;
    test::FakeCredentialStore credentials;
    for (const auto& row : rows)
        preferences.values.insert(c->control(row.popup).setting().key, u"-1"_s);
    // Both values go against the rule for archival versions, so the checks at the end can tell
    // that the rule changed them. The rule applies because pdfversionnumber falls back to row 7,
    // and it works here without any follow-ups passed.
    preferences.values.insert(u"allowcopy"_s, false);
    preferences.values.insert(u"pdfpasswordoptions"_s, u"2"_s);
    SettingsStore(*c, preferences, credentials).loadsettings({});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.popup.data());
        EXPECT_EQ(c->popup(row.popup).selectedIndex(), row.expected);
    }
    // "PDF/A 1a" forces the permissions and takes the passwords off.
    EXPECT_TRUE(c->checkBox(cn::allowcopy).isChecked());
    EXPECT_EQ(c->popup(cn::pdfpasswordoptions).selectedIndex(), 0);
}

TEST(SettingsStore, ShowBoxesAndFirstNameSetTheirDependents)
{
    const auto c = test::mainWindowControls();
    test::MemoryPreferences preferences;
    test::FakeCredentialStore credentials;
    // The boxes are stored once as the text "true" and otherwise as real bools, so both forms have
    // to be understood when loading.
    preferences.values.insert(u"showuserpassword"_s, u"true"_s);
    preferences.values.insert(u"showmasterpassword"_s, false);
    preferences.values.insert(u"usefirstname"_s, true);
    preferences.values.insert(u"imageformat"_s, u"8"_s);
    SettingsStore(*c, preferences, credentials, test::followUpsOf(*c)).loadsettings({});
    EXPECT_FALSE(c->text(cn::pdfuserpassword).isMasked());
    EXPECT_TRUE(c->text(cn::pdfmasterpassword).isMasked());
    EXPECT_FALSE(c->control(cn::combinefilename).isEnabled());
    EXPECT_TRUE(c->control(cn::colorformat).isEnabled());
}

TEST(SettingsStore, TheCaptionFontIsFoundAgainByItsFamily)
{
    test::MemoryPreferences preferences;
    test::FakeCredentialStore credentials;
    {
        // The model and store of the first session end with this block, so only the saved
        // preferences can bring the font back below.
        const auto c = test::mainWindowControls();
        SettingsStore store(*c, preferences, credentials);
        store.loadsettings({u"Alpha"_s, u"Beta"_s, u"Gamma"_s});
        ASSERT_TRUE(c->popup(cn::textfonttype).selectText(u"Gamma"_s));
        ASSERT_EQ(store.savesettings(), QString());
    }
    // Gamma was saved from row 6: four fixed rows, then Alpha 4, Beta 5, Gamma 6. On the second
    // machine row 6 is Alpha and Gamma is row 7, so only a search by family finds it. On the third
    // there is no Gamma, and row 6 is Three.
    const struct
    {
        QStringList fonts;
        QString expected;
    } machines[] = {
        {{u"Gamma"_s}, u"Gamma"_s},
        {{u"Beta"_s, u"Zeta"_s, u"Alpha"_s, u"Gamma"_s}, u"Gamma"_s},
        // Where the family is missing, the row counts.
        {{u"One"_s, u"Two"_s, u"Three"_s}, u"Three"_s},
    };
    for (const auto& machine : machines) {
        SCOPED_TRACE(machine.fonts.join(u',').toStdString());
        const auto c = test::mainWindowControls();
        SettingsStore(*c, preferences, credentials).loadsettings(machine.fonts);
        EXPECT_EQ(c->popup(cn::textfonttype).selectedText(), machine.expected);
    }
}

TEST(SettingsStore, PasswordsComeBackFromTheCredentialStore)
{
    const auto c = test::mainWindowControls();
    test::MemoryPreferences preferences;
    test::FakeCredentialStore credentials;
    credentials.items.insert(u"pdfuserpassword"_s, u" open sesame "_s);
    // The credential store has no item for this password, and a missing item must leave the field
    // as it is instead of emptying it.
    c->text(cn::pdfmasterpassword).setText(u"kept"_s);
    SettingsStore(*c, preferences, credentials).loadsettings({});
    EXPECT_EQ(c->text(cn::pdfuserpassword).text(), u" open sesame "_s);
    EXPECT_EQ(c->text(cn::pdfmasterpassword).text(), u"kept"_s);
}

TEST(SettingsStore, AFailedPasswordReadNeverEmptiesTheStoredPasswords)
{
    const auto c = test::mainWindowControls();
    test::MemoryPreferences preferences;
    test::FakeCredentialStore credentials;
    credentials.items.insert(u"pdfuserpassword"_s, u"secret-u"_s);
    credentials.items.insert(u"pdfmasterpassword"_s, u"secret-m"_s);
    // An earlier session read them back, so the preferences know that they are kept.
    EXPECT_EQ(SettingsStore(*test::mainWindowControls(), preferences, credentials).loadsettings({}),
              QString());
    // Only the reads fail from here on, so the second session starts with empty password fields
    // although both passwords are still kept.
    credentials.readsFail = true;
    SettingsStore store(*c, preferences, credentials);
    const QString problems = store.loadsettings({});
    EXPECT_TRUE(problems.contains(u"keyring"_s)) << problems.toStdString();
    // Two passwords could not be read, yet the user gets a single line about it.
    EXPECT_EQ(problems.count(u'\n'), 0);
    EXPECT_EQ(c->text(cn::pdfuserpassword).text(), QString());

    credentials.readsFail = false;
    // The keyring works again, but the fields are empty only because the read failed. Saving them
    // as they are would replace both kept passwords with nothing, so no write at all may happen.
    EXPECT_EQ(store.savesettings(), QString());
    EXPECT_EQ(credentials.writes, QStringList());
    EXPECT_EQ(credentials.items.value(u"pdfuserpassword"_s), u"secret-u"_s);

    // A password typed since is the user's choice and is kept.
    c->text(cn::pdfmasterpassword).setText(u"new"_s);
    EXPECT_EQ(store.savesettings(), QString());
    // Only the password that was typed is written; the other field is still empty from the failed
    // read and its stored item stays.
    EXPECT_EQ(credentials.writes, QStringList{u"pdfmasterpassword"_s});
    EXPECT_EQ(credentials.items.value(u"pdfmasterpassword"_s), u"new"_s);
    EXPECT_EQ(credentials.items.value(u"pdfuserpassword"_s), u"secret-u"_s);
}

TEST(SettingsStore, AFailedSaveIsReportedOnceWithoutThePasswords)
{
    // Each failing place adds one line, not each failing value: two passwords are refused in the
    // "credentials" row and still make one line, and "both" makes two.
    const struct
    {
        const char* what;
        bool syncFails;
        bool writesFail;
        int lines;
    } rows[] = {
        {"preferences", true, false, 1},
        {"credentials", false, true, 1},
        {"both", true, true, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto c = test::mainWindowControls();
        test::MemoryPreferences preferences;
        test::FakeCredentialStore credentials;
        preferences.syncFails = row.syncFails;
        credentials.writesFail = row.writesFail;
        c->text(cn::pdfuserpassword).setText(u"hunter2"_s);
        SettingsStore store(*c, preferences, credentials);
        const QString report = store.savesettings();
        EXPECT_EQ(report.count(u'\n') + 1, row.lines) << report.toStdString();
        EXPECT_FALSE(report.contains(u"hunter2"_s));
        // The ordinary settings are handed to the preferences in each of these cases, so a
        // refusing keyring does not hold them back.
        EXPECT_EQ(preferences.values.value(u"imageformat"_s), QVariant(u"0"_s));
    }
}

// Every stored text at the longest a text field takes, in characters the file escapes:
// far below the size from which a preferences file is set aside, and read back whole.
TEST(SettingsStore, TheLargestPreferencesTheProgramWritesLoadAgain)
{
    constexpr int FieldLimit = 32767;  // QLineEdit's maximum length
    QString longest;
    // One round adds 8 UTF-16 units, the emoji counting as two. The loop stops at 4096 rounds, or
    // 32768 units, and the truncation drops one, the final "=", so no surrogate pair is split.
    while (longest.size() < FieldLimit)
        longest += u"\u00e9\u20ac\U0001F600 \\\"="_s;
    longest.truncate(FieldLimit);
    test::TempDir dir;
    const auto saved = test::mainWindowControls();
    test::FakeCredentialStore credentials;
    const auto setLongest = [&](ControlModel& controls) {
        for (Control* control : controls.storedControls()) {
            // Texts bound for the credential store are left out, since they would not add to the
            // size of the file measured below.
            if (control->setting().form == ControlSetting::Form::Text &&
                control->setting().place != ControlSetting::Place::CredentialStore)
                static_cast<TextControl&>(*control).setText(longest);
        }
    };
    ASSERT_EQ(saveInFolder(dir.path(), *saved, credentials, setLongest), QString());
    // Asks for a fourfold margin rather than a bare fit, so that a few added settings do not bring
    // an ordinary file near the limit.
    EXPECT_LT(4 * QFileInfo(dir.file(u"Quorvane.conf"_s)).size(),
              platform::PreferencesFile::MaximumSize);

    const auto restored = test::mainWindowControls();
    platform::PreferencesFile preferences(dir.path());
    SettingsStore store(*restored, preferences, credentials, test::followUpsOf(*restored));
    EXPECT_EQ(store.loadsettings(kFonts), QString());
    EXPECT_EQ(restored->text(cn::pdfkeywords).text(), longest);
}

// A preferences file set aside as too large is named in the start-up report, once.
TEST(SettingsStore, APreferencesFileSetAsideIsReportedOnce)
{
    test::TempDir dir;
    QFile conf(dir.file(u"Quorvane.conf"_s));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size that must be set aside. Resizing sets the
    // length without writing any content, and the file is closed before PreferencesFile looks at
    // it.
    ASSERT_TRUE(conf.resize(platform::PreferencesFile::MaximumSize + 1));
    conf.close();
    const auto c = test::mainWindowControls();
    platform::PreferencesFile preferences(dir.path());
    test::FakeCredentialStore credentials;
    SettingsStore store(*c, preferences, credentials, test::followUpsOf(*c));
    const QString report = store.loadsettings(kFonts);
    EXPECT_TRUE(report.contains(dir.file(u"Quorvane.conf.set-aside"_s))) << report.toStdString();
    // The same store is asked again, so the notice must have been used up by the first report.
    EXPECT_EQ(store.loadsettings(kFonts), QString());
}

// Without a keyring the passwords cannot be kept. That is said once, in one line, and only
// when it matters: a password was typed, or one is kept from an earlier session.
TEST(SettingsStore, AMissingKeyringIsMentionedOnceAndOnlyWhenAPasswordMatters)
{
    // Preferences, credentials and the first model are shared by all the phases below, which build
    // on each other; their order cannot be changed.
    test::MemoryPreferences preferences;
    test::FakeCredentialStore credentials;
    credentials.readsFail = true;
    credentials.writesFail = true;
    const auto c = test::mainWindowControls();
    {
        SettingsStore store(*c, preferences, credentials);
        SCOPED_TRACE("a user who never set a password");
        // The read fails, but nothing in the preferences says that a password was ever kept, so
        // there is no loss to report.
        EXPECT_EQ(store.loadsettings({}), QString());
        EXPECT_EQ(store.savesettings(), QString());
        EXPECT_EQ(store.savesettings(), QString());

        SCOPED_TRACE("a password typed");
        c->text(cn::pdfuserpassword).setText(u"hunter2"_s);
        c->text(cn::pdfmasterpassword).setText(u"hunter3"_s);
        const QString report = store.savesettings();
        EXPECT_TRUE(report.contains(u"keyring"_s)) << report.toStdString();
        EXPECT_EQ(report.count(u'\n'), 0) << report.toStdString();
        EXPECT_FALSE(report.contains(u"hunter"_s));
        EXPECT_EQ(store.savesettings(), QString()) << "said once";
        EXPECT_TRUE(credentials.items.isEmpty());
        // The refused passwords must not end up in the preferences as a substitute. Both begin
        // with "hunter", so one search covers them, and as_const keeps the loop from detaching the
        // shared container.
        for (const QVariant& value : std::as_const(preferences.values))
            EXPECT_FALSE(value.toString().contains(u"hunter"_s));
    }
    {
        SCOPED_TRACE("the next start, nothing ever kept");
        const auto next = test::mainWindowControls();
        SettingsStore store(*next, preferences, credentials);
        // The earlier save could not keep the passwords, so it must not have marked them as kept;
        // otherwise this start would complain about a password that is nowhere stored.
        EXPECT_EQ(store.loadsettings({}), QString());
    }

    SCOPED_TRACE("a password kept while the keyring worked, then the keyring gone");
    credentials.readsFail = false;
    credentials.writesFail = false;
    c->text(cn::pdfuserpassword).setText(u"hunter2"_s);
    // Only one password is kept in this phase, which shows that a single one is enough for the
    // next start to mention the keyring.
    c->text(cn::pdfmasterpassword).setText(QString());
    EXPECT_EQ(SettingsStore(*c, preferences, credentials).savesettings(), QString());
    credentials.readsFail = true;
    credentials.writesFail = true;
    const auto later = test::mainWindowControls();
    SettingsStore store(*later, preferences, credentials);
    const QString problems = store.loadsettings({});
    EXPECT_TRUE(problems.contains(u"keyring"_s)) << problems.toStdString();
    EXPECT_EQ(problems.count(u'\n'), 0) << problems.toStdString();
    // The load has already spoken about the keyring, and this save goes through the same store, so
    // it stays silent although writes fail too.
    EXPECT_EQ(store.savesettings(), QString()) << "said once";
    EXPECT_EQ(credentials.items.value(u"pdfuserpassword"_s), u"hunter2"_s);
}

TEST(SettingsStore, APreferencesFileThatCannotBeWrittenIsReported)
{
    test::TempDir dir;
    // A folder under the file's name makes writing impossible even for an account that file
    // permissions do not hold back.
    ASSERT_TRUE(QDir().mkpath(dir.file(u"Quorvane.conf"_s)));
    const auto c = test::mainWindowControls();
    platform::PreferencesFile preferences(dir.path());
    test::FakeCredentialStore credentials;
    const QString report = SettingsStore(*c, preferences, credentials).savesettings();
    // Only the fixed beginning is compared, because the reason that follows may differ between
    // systems.
    EXPECT_TRUE(report.startsWith(u"The settings could not be saved: "_s)) << report.toStdString();
}

}  // namespace
}  // namespace qrvn
