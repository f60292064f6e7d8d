/*
 * Saves the window's controls to an XML profile and loads profiles back, checking the controls,
 * the file and the message in the Result. Each test starts from a Window, which is filled from an
 * empty preferences store so that known start values stand in the controls. A test then changes
 * controls or writes a profile by hand, calls save or load, and compares. stateOf() turns a whole
 * window into text, which serves both the round trip and the proof that a failed load changed
 * nothing; controlState() cuts one control out of that text.
 */
#include "settings/SettingsProfile.h"

#include "mainwindow/ControlNames.h"
#include "platform/system/AppInfo.h"
#include "settings/PreferencesBehaviour.h"
#include "settings/SettingValues.h"
#include "settings/SettingsStore.h"
#include "support/FakeCredentialStore.h"
#include "support/MemoryPreferences.h"
#include "support/SettingsFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;
namespace cn = controlname;

// A fixed list, so that results do not depend on the fonts installed. With these three families
// the caption font menu has seven rows and Noto Serif is row 6, which the expected values below
// rely on.
const QStringList kFonts{u"DejaVu Sans"_s, u"Liberation Mono"_s, u"Noto Serif"_s};

// A main window as it stands once it has opened on an empty preferences store.
struct Window
{
    Window()
    {
        test::MemoryPreferences preferences;
        test::FakeCredentialStore credentials;
        SettingsStore(*c, preferences, credentials, test::followUpsOf(*c)).loadsettings(kFonts);
    }
    SettingsProfile::Result load(const QString& path)
    {
        // A new SettingsProfile is made for each call, so only the controls and the file carry
        // anything from a save to a load.
        return SettingsProfile(*c, test::followUpsOf(*c)).load(path);
    }
    SettingsProfile::Result save(const QString& path)
    {
        return SettingsProfile(*c, test::followUpsOf(*c)).save(path);
    }

    // Must stay above behaviour, which is built on *c.
    std::unique_ptr<ControlModel> c = test::mainWindowControls();
    PreferencesBehaviour behaviour{*c};
};

// Every control's state, one line each, for comparing whole windows.
QString stateOf(const ControlModel& c)
{
    QString out;
    for (const Control* control : c.controls()) {
        // A line holds the name, e or d for enabled or disabled, and the value. A menu gives its
        // row and its number of rows, as in "imageformat e 5/11", so a menu that lost rows also
        // shows up as a difference. A masked text is marked, because the show boxes change the
        // mask and not the text.
        out += control->name() + u' ' + (control->isEnabled() ? u'e' : u'd') + u' ';
        if (auto* popup = qobject_cast<const PopupControl*>(control))
            out += QString::number(popup->selectedIndex()) + u'/' +
                   QString::number(popup->items().size());
        else if (auto* box = qobject_cast<const CheckBoxControl*>(control))
            out += box->isChecked() ? u"on"_s : u"off"_s;
        else if (auto* text = qobject_cast<const TextControl*>(control))
            out += text->text() + (text->isMasked() ? u" masked"_s : QString());
        else if (auto* range = qobject_cast<const RangeControl*>(control))
            out += QString::number(range->value());
        out += u'\n';
    }
    return out;
}

QString profileOf(const QString& children, const QString& root = u"Quorvane"_s)
{
    // The children go in as they are, so a caller must escape values that contain markup
    // characters.
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<"_s + root + u">"_s + children + u"</"_s +
           root + u">\n"_s;
}

// The keys a written profile holds, in order.
const char kWrittenKeys[] =
    "onefileonefolder keeptree keepdates usefirstname grayscale colorinversion version "
    "imageformat combinefilename savein keepsubfolderstructure useforallmeta resizingmethod "
    "papersize picwidth picheight pdfversionnumber keepaspectratio percentage quality dotperinch "
    "textappearon tiffcompression textfonttype copyrighttag textcaption textred textgreen "
    "textblue textsize textalignment texttransparency watermarktransparency watermarkappearon "
    "watermarkresizeto watermarkalignment watermarkxalignment watermarkyalignment textxalignment "
    "textyalignment pdfcompressionlevel pdfpasswordoptions showuserpassword colordepth48 "
    "showmasterpassword pdfauthorname pdfsubject pdftitle pdfkeywords pdfcreatortag includeexif "
    "allowcopy allowprint allowannotation zoomfactor singlenameformat zeropadding retaindates "
    "compressionlevel1 pdfversionnumber1 jpegcolorspace batesstartnumber batesnoofdigits "
    "batesprefix batessuffix batesalignment batesfonttype batesfontsize batespagemanipulation "
    "batessavein batesred batesgreen batesblue autodpi autotiffcompression autoafterprocessing "
    "Auto48BitColor AutoSplit cquality mergemethod mergeinterval mergemetadata mergefilename";

TEST(SettingsProfile, TheWriterWritesEveryProfileSettingOnceInOrder)
{
    test::TempDir dir;
    Window w;
    // The two passwords are set so that the search for "secret" in the file has something to find
    // if they were ever written.
    w.c->text(cn::pdfuserpassword).setText(u"user-secret"_s);
    w.c->text(cn::pdfmasterpassword).setText(u"owner-secret"_s);
    w.c->checkBox(cn::showuserpassword).setChecked(true);
    // A menu without a selection must be written as -1 and not as row 0.
    w.c->popup(cn::watermarkappearon).setSelectedIndex(-1);
    w.c->popup(cn::papersize).setSelectedIndex(2);
    w.c->text(cn::textcaption).setText(u"a & b < \"c\""_s);
    w.c->text(cn::mergefilename).setText(u"joined.txt"_s);
    w.c->popup(cn::textfonttype).selectText(u"Noto Serif"_s);
    const QString path = dir.file(u"p.vlz"_s);
    const SettingsProfile::Result r = w.save(path);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.message, u"Settings File p.vlz Saved"_s);
    // Saving also changes the window: the merge name gets the extension pdf. This has to happen
    // before the file is written, or the second save below would give other bytes than the first.
    EXPECT_EQ(w.c->text(cn::mergefilename).text(), u"joined.pdf"_s);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("secret"));
    QXmlStreamReader xml(bytes);
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name(), u"Quorvane"_s);
    EXPECT_TRUE(xml.attributes().isEmpty());
    // The list keeps order and repeats, so a key written twice would fail the comparison; the hash
    // alone would hide it.
    QStringList keys;
    QHash<QString, QString> values;
    while (xml.readNextStartElement()) {
        EXPECT_EQ(xml.name(), u"VL"_s);
        const QXmlStreamAttributes attributes = xml.attributes();
        // The setting's key is the name of the first attribute. Only the caption font has a second
        // one, the family name, which still finds the font when the menu rows differ.
        const QString key = attributes.first().name().toString();
        EXPECT_EQ(attributes.size(), key == u"textfonttype"_s ? 2 : 1) << key.toStdString();
        keys << key;
        values.insert(key, attributes.first().value().toString());
        if (key == u"textfonttype"_s) {
            EXPECT_EQ(attributes.value(u"family"_s), u"Noto Serif"_s);
        }
        // Moves past the end of this VL. Without it the next readNextStartElement() would meet
        // that end, return false and stop the loop after one setting.
        xml.skipCurrentElement();
    }
    EXPECT_FALSE(xml.hasError());
    EXPECT_EQ(keys.join(u' '), QString::fromLatin1(kWrittenKeys));
    EXPECT_EQ(values.value(u"version"_s), platform::AppInfo::copyrightNotice());
    EXPECT_EQ(values.value(u"showuserpassword"_s), u"true"_s);
    EXPECT_EQ(values.value(u"showmasterpassword"_s), u"false"_s);
    EXPECT_EQ(values.value(u"watermarkappearon"_s), u"-1"_s);
    EXPECT_EQ(values.value(u"papersize"_s), u"2"_s);
    EXPECT_EQ(values.value(u"textcaption"_s), u"a & b < \"c\""_s);
    EXPECT_EQ(values.value(u"quality"_s), u"75"_s);
    EXPECT_EQ(values.value(u"textfonttype"_s), u"6"_s);

    // The same window written again gives the same file.
    ASSERT_TRUE(w.save(path).ok);
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), bytes);
}

TEST(SettingsProfile, AWrittenProfileReadBackLeavesEveryControlAsItWas)
{
    test::TempDir dir;
    Window saved;
    ControlModel& c = *saved.c;
    // Written but not read back.
    const QStringList notRead{u"compressionlevel1"_s, u"pdfversionnumber1"_s, u"batessavein"_s};
    for (Control* control : c.storedControls()) {
        const QString key = control->setting().key;
        // Settings that are not written, or not read back, keep their start values; changed here,
        // they would differ from the loaded window at the end.
        if (!QString::fromLatin1(kWrittenKeys).split(u' ').contains(key) || notRead.contains(key))
            continue;
        // The values are chosen to differ from one setting to the next where possible. A menu
        // takes its last row but one, a box is turned over, and a text gets its own key between
        // spaces, brackets, an ampersand and quotes, which tests escaping and that nothing is
        // trimmed. A slider takes the length of its key plus 20, so textred gives 27.
        if (auto* popup = qobject_cast<PopupControl*>(control))
            popup->setSelectedIndex(int(popup->items().size()) - 2);
        else if (auto* box = qobject_cast<CheckBoxControl*>(control))
            box->setChecked(!box->isChecked());
        else if (auto* text = qobject_cast<TextControl*>(control))
            text->setText(u" <"_s + key + u"> & \"x\" "_s);
        else if (auto* range = qobject_cast<RangeControl*>(control))
            range->setValue(key.size() + 20);
    }
    // From here on, settings that a load checks or completes get values it leaves alone: a version
    // below the rows that force the permissions, a folder that exists, and file names that already
    // end in pdf.
    c.popup(cn::pdfversionnumber).setSelectedIndex(3);
    c.text(cn::savein).setText(dir.path());
    c.text(cn::mergefilename).setText(u"merged.pdf"_s);
    c.text(cn::combinefilename).setText(u"all.pdf"_s);
    c.popup(cn::imageformat).setSelectedIndex(3);
    // As the "Use First Filename" box does in the window.
    c.control(cn::combinefilename).setEnabled(!c.checkBox(cn::UseFirstName).isChecked());
    // As a pick of an opaque colour leaves the swatch.
    fillBatesSwatch(c);
    const QString path = dir.file(u"round.vlz"_s);
    ASSERT_TRUE(saved.save(path).ok);

    Window loaded;
    const SettingsProfile::Result r = loaded.load(path);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.message, u"Settings Loaded"_s);
    // The loaded window began with start values, so equality shows that the file carried the
    // changes. The comparison also covers enabled flags, masks and sliders that are not in the
    // file but follow from it.
    EXPECT_EQ(stateOf(*loaded.c).toStdString(), stateOf(c).toStdString());
}

struct ReadCase
{
    // The control looked at need not be the one the element names: a percentage element is also
    // checked on its slider.
    const char* what;
    const char* children;
    QLatin1StringView control;
    QString expected;
};

// The expected state of a control as stateOf() shows it, without its name and enabled flag.
QString controlState(const ControlModel& c, QLatin1StringView name)
{
    // The space after the name keeps percentage from matching percentageslider. The name must
    // exist, since first() needs a match.
    const QString line =
        stateOf(c).split(u'\n').filter(QRegularExpression(u"^"_s + name + u" "_s)).first();
    // Skips the name and three characters: a space, the flag and a space. For "percentage e 50.5"
    // that is 10 + 3, which leaves "50.5".
    return line.mid(name.size() + 3);
}

// The reader looks at the direct children of the root, whatever their names, and takes the setting
// from the first attribute without regard to case. When a setting comes twice the later one
// counts. The family beside the caption font is the exception to the first attribute rule: a known
// family overrides the row, an unknown one leaves the row in force. Some other spellings of a key,
// such as batesuffix, reach the same control.
TEST(SettingsProfile, EachElementSetsItsControl)
{
    // What a missing or odd value means depends on the setting. A row of -1 gives row 0 for the
    // image format, row 4 for the PDF version and row 3 for zero padding, but stays -1 for the
    // merge method. A blank start number becomes 1, while an empty prefix stays empty. Only the
    // word true, in any case, checks a box. The Bates swatch is put together from its parts with
    // full alpha: red 255, no green and blue 1 give 0xFFFF0001.
    const ReadCase cases[] = {
        {"names ignore case", R"(<VL ImageFormat="5"/>)", cn::imageformat, u"5/11"_s},
        {"any root and child names", R"(<x imageformat="2"/>)", cn::imageformat, u"2/11"_s},
        {"the later of two", R"(<VL imageformat="2"/><VL imageformat="4"/>)", cn::imageformat,
         u"4/11"_s},
        {"only the first attribute", R"(<VL keepdates="false" imageformat="4"/>)", cn::imageformat,
         u"0/11"_s},
        {"no number is row 0", R"(<VL imageformat=""/>)", cn::imageformat, u"0/11"_s},
        {"-1 settles to row 0", R"(<VL imageformat="-1"/>)", cn::imageformat, u"0/11"_s},
        {"TRUE checks", R"(<VL keepdates="TRUE"/>)", cn::keepdates, u"on"_s},
        {"1 unchecks", R"(<VL allowcopy="1"/>)", cn::allowcopy, u"off"_s},
        {"yes unchecks", R"(<VL allowprint="yes"/>)", cn::allowprint, u"off"_s},
        {"tiff 8 is row 7", R"(<VL tiffcompression="8"/>)", cn::tiffcompression, u"7/8"_s},
        {"percentage field", R"(<VL percentage="50.5"/>)", cn::percentage, u"50.5"_s},
        {"percentage slider", R"(<VL percentage="50.5"/>)", cn::percentageslider, u"50"_s},
        {"percentage 0", R"(<VL percentage="0"/>)", cn::percentageslider, u"80"_s},
        {"quality without a number", R"(<VL quality="abc"/>)", cn::quality, u"abc"_s},
        {"its slider", R"(<VL quality="abc"/>)", cn::qualityslider, u"0"_s},
        {"quality with a number", R"(<VL quality="12abc"/>)", cn::quality, u"12abc"_s},
        {"quality 0", R"(<VL quality="0"/>)", cn::qualityslider, u"75"_s},
        {"caption transparency", R"(<VL texttransparency="33"/>)", cn::texttransparencyslider,
         u"33"_s},
        {"blank start number", R"(<VL batesstartnumber="  "/>)", cn::batesstartnumber, u"1"_s},
        {"start number", R"(<VL batesstartnumber="0042"/>)", cn::batesstartnumber, u"0042"_s},
        {"empty prefix", R"(<VL batesprefix=""/>)", cn::batesprefix, QString()},
        {"Bates row", R"(<VL batesnoofdigits="5"/>)", cn::batesnoofdigits, u"5/9"_s},
        {"Bates row not whole", R"(<VL batesnoofdigits="1.5"/>)", cn::batesnoofdigits, u"2/9"_s},
        {"Bates suffix", R"(<VL batessuffix="-s"/>)", cn::batessuffix, u"-s"_s},
        {"batesuffix", R"(<VL batesuffix="-a"/>)", cn::batessuffix, u"-a"_s},
        {"batessufix", R"(<VL batessufix="-b"/>)", cn::batessuffix, u"-b"_s},
        {"pdfcreatortag1", R"(<VL pdfcreatortag1="me"/>)", cn::pdfcreatortag, u"me"_s},
        {"blank autodpi", R"(<VL autodpi=" "/>)", cn::autoDPI, u"6/49"_s},
        {"autodpi", R"(<VL autodpi="1"/>)", cn::autoDPI, u"1/49"_s},
        {"blank autotiffcompression", R"(<VL autotiffcompression=""/>)", cn::AutoTIFFCompression,
         u"2/9"_s},
        {"blank cquality", R"(<VL cquality=""/>)", cn::ctiffjpgquality, u"70"_s},
        {"cquality", R"(<VL cquality="85"/>)", cn::cquality, u"85"_s},
        {"first name", R"(<VL usefirstname="true"/>)", cn::UseFirstName, u"on"_s},
        {"optimizer rows are not read", R"(<VL compressionlevel1="4"/>)", cn::compressionlevel1,
         u"0/9"_s},
        {"Bates folder is not read", R"(<VL batessavein="/tmp"/>)", cn::batessavein, QString()},
        {"merge name trimmed", R"(<VL mergefilename=" name "/>)", cn::mergefilename, u"name.pdf"_s},
        {"merge metadata trimmed", R"(<VL mergemetadata=" TRUE "/>)", cn::mergemetadata, u"on"_s},
        {"merge method", R"(<VL mergemethod="1.7"/>)", cn::mergemethod, u"1/2"_s},
        {"merge method none", R"(<VL mergemethod="-1"/>)", cn::mergemethod, u"-1/2"_s},
        {"a row the menu lacks", R"(<VL mergemethod="5"/>)", cn::mergemethod, u"0/2"_s},
        {"colour format", R"(<VL colorformat="2"/>)", cn::colorformat, u"2/3"_s},
        {"version -1", R"(<VL pdfversionnumber="-1"/>)", cn::pdfversionnumber, u"4/15"_s},
        {"zero padding -1", R"(<VL zeropadding="-1"/>)", cn::zeropadding, u"3/20"_s},
        {"empty width", R"(<VL picwidth=""/>)", cn::picwidth, u"0"_s},
        {"a space width", R"(<VL picwidth=" "/>)", cn::picwidth, u" "_s},
        {"font family wins", R"(<VL textfonttype="4" family="Noto Serif"/>)", cn::textfonttype,
         u"6/7"_s},
        {"unknown family", R"(<VL textfonttype="5" family="Nowhere Sans"/>)", cn::textfonttype,
         u"5/7"_s},
        {"nested nodes ignored", R"(<VL keeptree="true"><VL keepdates="true"/></VL><!-- c -->)",
         cn::keepdates, u"off"_s},
        {"caption red", R"(<VL textred="127.9"/>)", cn::mtextred, u"127"_s},
        {"no colour elements", R"(<VL bred="9"/>)", cn::bblue, u"0"_s},
        {"Bates swatch opaque", R"(<VL batesred="255"/><VL batesblue="1"/>)", cn::batescolor,
         QString::number(0xFFFF0001)},
    };
    test::TempDir dir;
    for (const ReadCase& row : cases) {
        SCOPED_TRACE(row.what);
        // A new window for each row, so that a value left by the row before cannot pass for a
        // loaded one.
        Window w;
        const QString path = dir.file(u"case.vlz"_s);
        test::writeFile(path, profileOf(QString::fromUtf8(row.children)).toUtf8());
        const SettingsProfile::Result r = w.load(path);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(controlState(*w.c, row.control), row.expected);
    }
}

TEST(SettingsProfile, SettlingAfterTheLoad)
{
    test::TempDir dir;
    Window w;
    // These values differ from what the load must leave, so a step that is skipped shows. The
    // profile has no colour elements, and the channels still have to go to 0.
    w.c->range(cn::mtextred).setValue(200);
    w.c->range(cn::bgreen).setValue(200);
    w.c->range(cn::batescolor).setValue(0x80FF0000);
    w.c->popup(cn::imageformat).setSelectedIndex(8);
    // The version comes before allowcopy and the password option, yet row 7 must win over both.
    // The permission rule therefore has to act after the elements are read, not only when the
    // version is set.
    test::writeFile(dir.file(u"p.vlz"_s),
                    profileOf(uR"(<VL imageformat="-1"/><VL pdfversionnumber="7"/>
                        <VL allowcopy="false"/><VL pdfpasswordoptions="2"/>
                        <VL showuserpassword="true"/><VL usefirstname="false"/>)"_s)
                        .toUtf8());
    ASSERT_TRUE(w.load(dir.file(u"p.vlz"_s)).ok);
    EXPECT_EQ(w.c->range(cn::mtextred).value(), 0);
    EXPECT_EQ(w.c->range(cn::bgreen).value(), 0);
    // The half transparent red set above, 0x80FF0000, turns into opaque black: full alpha and
    // three channels of 0.
    EXPECT_EQ(w.c->range(cn::batescolor).value(), 0xFF000000) << "opaque, no colour elements";
    EXPECT_FALSE(w.c->control(cn::colorformat).isEnabled());
    EXPECT_TRUE(w.c->checkBox(cn::allowcopy).isChecked());
    EXPECT_EQ(w.c->popup(cn::pdfpasswordoptions).selectedIndex(), 0);
    EXPECT_FALSE(w.c->text(cn::pdfuserpassword).isMasked());
    EXPECT_TRUE(w.c->text(cn::pdfmasterpassword).isMasked());
    EXPECT_TRUE(w.c->control(cn::combinefilename).isEnabled());
    EXPECT_EQ(w.c->text(cn::combinefilename).text(), u"Combine.tif"_s);

    // A root without children still settles.
    w.c->range(cn::mtextred).setValue(5);
    test::writeFile(dir.file(u"empty.vlz"_s), "<anything/>");
    const SettingsProfile::Result r = w.load(dir.file(u"empty.vlz"_s));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, u"Settings Loaded"_s);
    EXPECT_EQ(w.c->range(cn::mtextred).value(), 0);
}

// A version that is not blank marks the passwords as Base64 of UTF-8 text; without one they are
// taken as they stand, even if they look encoded. A password the profile leaves out keeps its
// current text, which matters because save() writes neither of them.
TEST(SettingsProfile, PasswordsAreBase64TextInAProfileWithAVersion)
{
    const struct
    {
        const char* what;
        const char* children;
        QString user;
        QString owner;
    } cases[] = {
        {"version and both",
         R"(<VL version="v"/><VL pdfuserpassword="b3BlbiBzZXNhbWU="/><VL pdfmasterpassword="w6k="/>)",
         u"open sesame"_s, u"\u00e9"_s},
        {"version only", R"(<VL version="v"/>)", u"before-u"_s, u"before-m"_s},
        {"no version", R"(<VL pdfuserpassword="b3Blbg=="/>)", u"b3Blbg=="_s, u"before-m"_s},
        {"blank version", R"(<VL version="  "/><VL pdfmasterpassword="plain"/>)", u"before-u"_s,
         u"plain"_s},
    };
    test::TempDir dir;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        Window w;
        w.c->text(cn::pdfuserpassword).setText(u"before-u"_s);
        w.c->text(cn::pdfmasterpassword).setText(u"before-m"_s);
        test::writeFile(dir.file(u"p.vlz"_s), profileOf(QString::fromUtf8(row.children)).toUtf8());
        ASSERT_TRUE(w.load(dir.file(u"p.vlz"_s)).ok);
        EXPECT_EQ(w.c->text(cn::pdfuserpassword).text(), row.user);
        EXPECT_EQ(w.c->text(cn::pdfmasterpassword).text(), row.owner);
    }
}

TEST(SettingsProfile, ABrokenProfileChangesNothingAndSaysSo)
{
    test::TempDir dir;
    QByteArray large = profileOf(u"<VL imageformat=\"4\"/>"_s).toUtf8();
    // Adds 50 * 1024 * 1024 spaces between the XML declaration and the root. The document stays
    // well formed, so its size is the only reason to refuse it.
    large.insert(large.indexOf("<Quorvane>"), QByteArray(50 << 20, ' '));
    // Several rows put a good imageformat of 4 before the broken part. A reader that set controls
    // as it went would already have changed that menu, so the whole profile, passwords included,
    // must be checked before the first control is touched. Base64 that decodes to bytes that are
    // not UTF-8 gets the same reason as text that is not Base64.
    const struct
    {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"50 MB", large, "larger than 1024 KiB"},
        {"a DTD with entities",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE q [<!ENTITY a \"4\"><!ENTITY b SYSTEM "
         "\"file:///etc/passwd\">]>\n<Quorvane><VL imageformat=\"&a;\"/><VL textcaption=\"&b;\"/>"
         "</Quorvane>",
         "document type declaration"},
        {"an undeclared entity",
         "<Quorvane><VL imageformat=\"4\"/><VL textcaption=\"&b;\"/></Quorvane>", "line 1"},
        {"truncated", "<Quorvane><VL imageformat=\"4\"/><VL textcaption=\"x\"/><VL keep", "line 1"},
        {"not XML", "imageformat=4", "line 1"},
        {"empty", "", "Premature end of document"},
        {"a bad password",
         "<Quorvane><VL imageformat=\"4\"/><VL version=\"v\"/><VL "
         "pdfuserpassword=\"not*base64\"/></Quorvane>",
         "not valid Base64 text"},
        {"a password that is no UTF-8",
         "<Quorvane><VL version=\"v\"/><VL pdfuserpassword=\"/w==\"/></Quorvane>",
         "not valid Base64 text"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        Window w;
        const QString before = stateOf(*w.c);
        const QString path = dir.file(u"broken.vlz"_s);
        test::writeFile(path, row.bytes);
        const SettingsProfile::Result r = w.load(path);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.startsWith(u"The settings profile broken.vlz was not loaded: "_s))
            << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QString::fromLatin1(row.reason))) << r.message.toStdString();
        EXPECT_TRUE(r.message.endsWith(u"No setting was changed."_s));
        // Looks for the end of the bad password with its closing quote, so the message must not
        // repeat the value. The word Base64 in the reason has a capital B and does not match.
        EXPECT_FALSE(r.message.contains(u"base64\""_s));
        EXPECT_EQ(stateOf(*w.c).toStdString(), before.toStdString());
    }
    Window w;
    const SettingsProfile::Result missing = w.load(dir.file(u"missing.vlz"_s));
    EXPECT_FALSE(missing.ok);
}

TEST(SettingsProfile, ASaveInFolderIsTakenOnlyWhenItIsAWritableFolder)
{
    test::TempDir dir;
    const QString file = test::writeFile(dir.file(u"plain.txt"_s), "x");
    // An empty folder is no folder: the current one stays and nothing is said.
    const struct
    {
        QString folder;
        bool taken;
        bool noted;
    } cases[] = {{dir.path(), true, false},
                 {file, false, true},
                 {dir.file(u"missing"_s), false, true},
                 {u"relative/folder"_s, false, true},
                 {QString(), false, false},
                 {u"  "_s, false, false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.folder.toStdString());
        Window w;
        w.c->text(cn::savein).setText(u"/before"_s);
        // The path is escaped because it stands inside a quoted attribute, where an ampersand or a
        // quote would break the XML.
        QString element = u"<VL savein=\"%1\"/>"_s.arg(row.folder.toHtmlEscaped());
        test::writeFile(dir.file(u"p.vlz"_s), profileOf(element).toUtf8());
        const SettingsProfile::Result r = w.load(dir.file(u"p.vlz"_s));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(w.c->text(cn::savein).text(), row.taken ? row.folder : u"/before"_s);
        EXPECT_EQ(r.message.contains(u"save-in folder"_s), row.noted) << r.message.toStdString();
    }
}

TEST(SettingsProfile, AProfileThatCannotBeWrittenIsReported)
{
    test::TempDir dir;
    Window w;
    // The parent folder does not exist and save() does not create it. The message gives the file
    // name without its path; the reason after it is left open here.
    const SettingsProfile::Result r = w.save(dir.file(u"missing/p.vlz"_s));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(u"The settings profile p.vlz could not be saved: "_s))
        << r.message.toStdString();
}

}  // namespace
}  // namespace qrvn
