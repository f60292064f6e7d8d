// What the settings store keeps of each control: the key, the place and the form.
#include "mainwindow/ControlModel.h"

#include "mainwindow/ControlNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;
using Form = ControlSetting::Form;
using Place = ControlSetting::Place;
namespace cn = controlname;

// Builds the full main window model for the tests of its declared settings. The last test in this
// file declares settings of its own and so starts from an empty ControlModel instead.
std::unique_ptr<ControlModel> mainWindowControls()
{
    return std::unique_ptr<ControlModel>(ControlModel::createMainWindow());
}

// Every key the store writes, in the order it writes them, parted by spaces.
const char kSavedKeys[] =
    "imageformat colorformat bwformat jpegcolorspace onefileonefolder combinefilename savein "
    "keepsubfolderstructure keepdates colordepth48 usefirstname useforallmeta resizingmethod "
    "papersize picwidth picheight keepaspectratio percentage quality dotperinch tiffcompression "
    "copyrighttag textfonttype pdfversionnumber pdfcreatortag textcaption textred textgreen "
    "textblue textsize textalignment textappearon texttransparency watermarktransparency "
    "watermarkalignment watermarkappearon watermarkresizeto watermarkxalignment "
    "watermarkyalignment textxalignment textyalignment pdfcompressionlevel pdfpasswordoptions "
    "pdfuserpassword pdfmasterpassword showuserpassword showmasterpassword pdfauthorname "
    "pdfsubject pdftitle pdfkeywords includeexif allowprint allowcopy allowannotation zoomfactor "
    "singlenameformat zeropadding keeptree savein1 grayscale colorinversion pdfversionnumber1 "
    "compressionlevel1 batesstartnumber batesnoofdigits batesprefix batessuffix batesalignment "
    "batesfonttype batesfontsize batesred batesblue batesgreen batessavein batespagemanipulation "
    "retaindates dateformat dateformat2 dontmesswiththelist justcheckthefilecase restartnumber "
    "filecase fcnoofdigits filenameformat datetouse1 datetouse2 fcprefix fcsuffix fcstartno "
    "autodpi autotiffcompression Auto48BitColor AutoSplit autoafterprocessing cquality "
    "AutoHotFolder autoMovetoFolder autosavein mergemethod mergeinterval mergemetadata "
    "mergefilename";

// Compares keys and order in one go, so a key that is added, dropped, renamed or moved fails here
// and kSavedKeys has to change with it. Nothing is sorted first.
TEST(ControlSettings, StoredControlsCarryEveryKeyInTheOrderOfTheSave)
{
    const auto model = mainWindowControls();
    std::string saved;
    for (const Control* control : model->storedControls())
        saved += control->setting().key.toStdString() + "\n";
    // Each space becomes a line break to match the loop, which ends every key with one; the last
    // key has no space after it, hence the extra break. This works only while no key contains a
    // space.
    EXPECT_EQ(saved, QString::fromLatin1(kSavedKeys).replace(u' ', u'\n').toStdString() + "\n");
}

// One setting that departs from the rule that a control is kept in the preferences under its own
// name. Both password rows have a key equal to the name and are listed for their place alone.
struct Exception
{
    QLatin1StringView control;
    // Compared with case, which matters where only the case differs: the control Autosplit is
    // stored as "AutoSplit", and autoDPI as "autodpi".
    const char* key;
    Place place;
    Form form;
};

// The settings whose key is not their control's name, or that are kept elsewhere.
const Exception kExceptions[] = {
    {cn::UseFirstName, "usefirstname", Place::Preferences, Form::Boolean},
    {cn::noofdigits, "fcnoofdigits", Place::Preferences, Form::RowIndex},
    {cn::prefix, "fcprefix", Place::Preferences, Form::Text},
    {cn::suffix, "fcsuffix", Place::Preferences, Form::Text},
    {cn::startno, "fcstartno", Place::Preferences, Form::Text},
    {cn::autoDPI, "autodpi", Place::Preferences, Form::RowIndex},
    {cn::AutoTIFFCompression, "autotiffcompression", Place::Preferences, Form::RowIndex},
    {cn::Autosplit, "AutoSplit", Place::Preferences, Form::Boolean},
    {cn::AutoAfterProcessing, "autoafterprocessing", Place::Preferences, Form::RowIndex},
    {cn::percentageslider, "percentage", Place::Preferences, Form::Number},
    {cn::qualityslider, "quality", Place::Preferences, Form::Number},
    {cn::texttransparencyslider, "texttransparency", Place::Preferences, Form::Number},
    {cn::watermarktransparencyslider, "watermarktransparency", Place::Preferences, Form::Number},
    {cn::ctiffjpgquality, "cquality", Place::Preferences, Form::Number},
    {cn::mtextred, "textred", Place::Preferences, Form::Number},
    {cn::mtextgreen, "textgreen", Place::Preferences, Form::Number},
    {cn::mtextblue, "textblue", Place::Preferences, Form::Number},
    {cn::bred, "batesred", Place::Preferences, Form::Number},
    {cn::bgreen, "batesgreen", Place::Preferences, Form::Number},
    {cn::bblue, "batesblue", Place::Preferences, Form::Number},
    {cn::pdfuserpassword, "pdfuserpassword", Place::CredentialStore, Form::Text},
    {cn::pdfmasterpassword, "pdfmasterpassword", Place::CredentialStore, Form::Text},
};

// Checks key, place and form for each row, while the test of ordinary controls skips these same
// rows, so together they cover the key and place of all stored controls.
TEST(ControlSettings, ExceptionsKeepTheirOwnKeyAndPlace)
{
    const auto model = mainWindowControls();
    for (const Exception& row : kExceptions) {
        SCOPED_TRACE(row.key);
        const ControlSetting& setting = model->control(row.control).setting();
        EXPECT_EQ(setting.key.toStdString(), row.key);
        EXPECT_EQ(setting.place, row.place);
        EXPECT_EQ(setting.form, row.form);
    }
}

// Keeps kExceptions the single list of departures. A control newly stored under another key must
// get a row there, or the test of ordinary controls fails for it.
bool isException(const QString& control)
{
    for (const Exception& row : kExceptions) {
        if (row.control == control)
            return true;
    }
    return false;
}

// Starts from the model's own stored controls, not from a table, so a newly stored control is
// checked without any change here. The form is not looked at.
TEST(ControlSettings, OrdinaryControlsAreKeptInThePreferencesUnderTheirName)
{
    const auto model = mainWindowControls();
    for (const Control* control : model->storedControls()) {
        if (isException(control->name()))
            continue;
        SCOPED_TRACE(control->name().toStdString());
        EXPECT_EQ(control->setting().key, control->name());
        EXPECT_EQ(control->setting().place, Place::Preferences);
    }
}

// Samples of each form. A popup such as imageformat is stored by row index, so inserting a row in
// the middle of its menu would make saved settings point at a different row.
TEST(ControlSettings, StoredFormFollowsTheKind)
{
    // The struct has no name, so the loop below has to use auto for its rows.
    const struct
    {
        QLatin1StringView control;
        Form form;
    } rows[] = {
        {cn::imageformat, Form::RowIndex}, {cn::keepdates, Form::Boolean},
        {cn::combinefilename, Form::Text}, {cn::dateformat, Form::Text},
        {cn::qualityslider, Form::Number}, {cn::bred, Form::Number},
    };
    const auto model = mainWindowControls();
    for (const auto& row : rows) {
        // The trace reads the characters up to a terminating null, so each view in the table must
        // cover a whole null-terminated literal.
        SCOPED_TRACE(row.control.data());
        EXPECT_EQ(model->control(row.control).setting().form, row.form);
    }
}

// A slider and its text field share one stored value: qualityslider is saved under the key
// "quality", so the field named quality must stay out of the store or both would claim that key.
TEST(ControlSettings, PartnerFieldsAndDisplaysAreNotStored)
{
    const QLatin1StringView notStored[] = {
        cn::percentage,   cn::quality,    cn::texttransparency, cn::watermarktransparency,
        cn::cquality,     cn::statustext, cn::preformatdate,    cn::preformatdate2,
        cn::mergesavein,  cn::viewpageno, cn::Label22,          cn::ProgressBar1,
        cn::fontcolorbtn, cn::Listbox1,   cn::autostartwheel,
    };
    const auto model = mainWindowControls();
    for (QLatin1StringView name : notStored) {
        SCOPED_TRACE(name.data());
        // A control that is not stored still has a setting to ask for; it reports NotStored and an
        // empty key.
        const ControlSetting& setting = model->control(name).setting();
        EXPECT_FALSE(setting.isStored());
        EXPECT_EQ(setting.place, Place::NotStored);
        EXPECT_TRUE(setting.key.isEmpty());
    }
}

// Works on a small model with one control of each kind needed, so that each row of the table fails
// for one reason only.
TEST(ControlSettings, DeclaringAWrongSettingThrows)
{
    ControlModel model;
    model.addCheckBox(u"box"_s);
    model.addPopup(u"menu"_s, {u"a"_s});
    model.addLabel(u"label"_s);
    model.addList(u"list"_s, 2);
    // The box takes the key "menu" on purpose. The rows below that store the menu with no key of
    // its own then collide with it.
    model.storeSetting(u"box"_s, u"menu"_s);

    struct Wrong
    {
        const char* what;
        QString control;
        QString key;
        Place place;
    };
    // An empty key stands for the control's own name. The row for a control stored twice uses the
    // unused key "other", and the last row an unused key and a control not yet stored, so only the
    // repeat and the place can be at fault. A key in use is refused for the credential store as
    // well as for the preferences.
    const Wrong wrongs[] = {
        {"an unknown control", u"nosuch"_s, {}, Place::Preferences},
        {"a label", u"label"_s, {}, Place::Preferences},
        {"a list", u"list"_s, {}, Place::Preferences},
        {"a control twice", u"box"_s, u"other"_s, Place::Preferences},
        {"under a key already taken", u"menu"_s, {}, Place::Preferences},
        {"a secret under a key already taken", u"menu"_s, {}, Place::CredentialStore},
        {"nowhere", u"menu"_s, u"fresh"_s, Place::NotStored},
    };
    for (const Wrong& row : wrongs) {
        SCOPED_TRACE(row.what);
        // Also accepts exceptions derived from std::logic_error, such as the std::out_of_range
        // that lookups throw for an unknown control.
        EXPECT_THROW(model.storeSetting(row.control, row.key, row.place), std::logic_error);
    }
    // A refused call must leave nothing behind: after several failed attempts the menu is still
    // not stored, and the box is the one stored control.
    EXPECT_FALSE(model.control(u"menu"_s).setting().isStored());
    ASSERT_EQ(model.storedControls().size(), 1u);
}

}  // namespace
}  // namespace qrvn
