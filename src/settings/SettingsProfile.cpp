/*
 * Saves the settings as a small XML file and loads such a file back into the controls. Saving runs
 * the caller's hooks, then writes one element per key of a fixed list, with the key as the
 * attribute name. Loading goes in stages: the whole file is parsed into memory, its passwords are
 * decoded, and only then are the settings applied in file order and settled. The first two stages
 * touch no control, which is what lets a refused profile promise that nothing was changed. A table
 * maps each key that can be read to a control and a way of applying it.
 */
#include "settings/SettingsProfile.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/LeadingNumber.h"
#include "platform/system/AppInfo.h"
#include "platform/system/AtomicReplace.h"
#include "settings/PreferencesBehaviour.h"
#include "settings/SettingValues.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>
#include <vector>

namespace qrvn {

namespace {

using namespace Qt::StringLiterals;
namespace cn = controlname;

const QString VersionKey = u"version"_s;
// Stands beside the font setting as a second attribute. The reader takes an element's first
// attribute as the setting, so the family has to be written after it.
const QString FamilyAttribute = u"family"_s;

// The keys a profile holds, in the order they are written; `version` carries no setting.
// clang-format off
const char* const WrittenKeys[] = {
    "onefileonefolder", "keeptree", "keepdates", "usefirstname", "grayscale", "colorinversion",
    "version", "imageformat", "combinefilename", "savein", "keepsubfolderstructure",
    "useforallmeta", "resizingmethod", "papersize", "picwidth", "picheight", "pdfversionnumber",
    "keepaspectratio", "percentage", "quality", "dotperinch", "textappearon", "tiffcompression",
    "textfonttype", "copyrighttag", "textcaption", "textred", "textgreen", "textblue", "textsize",
    "textalignment", "texttransparency", "watermarktransparency", "watermarkappearon",
    "watermarkresizeto", "watermarkalignment", "watermarkxalignment", "watermarkyalignment",
    "textxalignment", "textyalignment", "pdfcompressionlevel", "pdfpasswordoptions",
    "showuserpassword", "colordepth48", "showmasterpassword", "pdfauthorname", "pdfsubject",
    "pdftitle", "pdfkeywords", "pdfcreatortag", "includeexif", "allowcopy", "allowprint",
    "allowannotation", "zoomfactor", "singlenameformat", "zeropadding", "retaindates",
    "compressionlevel1", "pdfversionnumber1", "jpegcolorspace", "batesstartnumber",
    "batesnoofdigits", "batesprefix", "batessuffix", "batesalignment", "batesfonttype",
    "batesfontsize", "batespagemanipulation", "batessavein", "batesred", "batesgreen",
    "batesblue", "autodpi", "autotiffcompression", "autoafterprocessing", "Auto48BitColor",
    "AutoSplit", "cquality", "mergemethod", "mergeinterval", "mergemetadata", "mergefilename"};
// clang-format on

// How the reader applies one setting.
enum class Apply {
    Row,           // selected row := numeric value (a row the menu lacks changes nothing)
    TiffRow,       // as Row, and 8 (a row since removed) selects row 7
    Check,         // checked := the value is "true", ignoring case
    TrimmedCheck,  // as Check, the value trimmed first
    Text,          // text := the value
    FirstName,     // as Check, then "combinefilename" enabled := not checked
    // slider := numeric value, then the field beside it := the value; in this order the
    // slider's write-back into its field gives way to the value as written
    Slider,
    QualityOr70,      // as Slider; a blank value gives 70 and "70"
    RowOr,            // a blank value selects `fallback`, any other as Row
    RowUnlessBlank,   // a blank value changes nothing, any other as Row
    WholeRow,         // a blank value changes nothing; a whole number selects its row
    TextUnlessBlank,  // a blank value changes nothing
    TrimmedName,      // text := the value trimmed; a blank value changes nothing
    Folder,           // text := the value when it names an existing writable folder
    Password,         // text := the value (decoded when the profile has a version)
    Colour,           // a component of the caption or Bates colour, gathered
    Version,          // the profile's version text
};

// Ties a profile key to the control it sets. Several keys may name the same control.
struct ReadRow
{
    const char* name;
    QLatin1StringView control;  // a field, a menu or a box; for sliders the slider
    Apply apply;
    // Read by RowOr alone; the other ways of applying ignore it.
    int fallback = 0;
    // Must be filled for Slider and QualityOr70, which write to this field without checking that
    // it is set.
    QLatin1StringView partner = {};  // the field beside a slider
};

// The order of the rows has no effect on loading, since settings are applied in the file's order.
// The table also accepts keys that saving does not write, among them the two passwords,
// "colorformat", "bwformat" and the alternative spellings, so a saved profile carries no password.
const ReadRow ReadRows[] = {
    {"imageformat", cn::imageformat, Apply::Row},
    {"version", {}, Apply::Version},
    {"colorformat", cn::colorformat, Apply::Row},
    {"bwformat", cn::bwformat, Apply::Row},
    {"combinefilename", cn::combinefilename, Apply::Text},
    {"pdfversionnumber", cn::pdfversionnumber, Apply::Row},
    {"onefileonefolder", cn::onefileonefolder, Apply::Check},
    {"keeptree", cn::keeptree, Apply::Check},
    {"keepdates", cn::keepdates, Apply::Check},
    {"keepsubfolderstructure", cn::keepsubfolderstructure, Apply::Check},
    {"savein", cn::savein, Apply::Folder},
    {"resizingmethod", cn::resizingmethod, Apply::Row},
    {"textappearon", cn::textappearon, Apply::Row},
    {"papersize", cn::papersize, Apply::Row},
    {"picwidth", cn::picwidth, Apply::Text},
    {"picheight", cn::picheight, Apply::Text},
    {"keepaspectratio", cn::keepaspectratio, Apply::Check},
    {"usefirstname", cn::UseFirstName, Apply::FirstName},
    {"useforallmeta", cn::useforallmeta, Apply::Check},
    {"percentage", cn::percentageslider, Apply::Slider, 0, cn::percentage},
    {"quality", cn::qualityslider, Apply::Slider, 0, cn::quality},
    {"dotperinch", cn::dotperinch, Apply::Row},
    {"tiffcompression", cn::tiffcompression, Apply::TiffRow},
    {"copyrighttag", cn::copyrighttag, Apply::Text},
    {"textcaption", cn::textcaption, Apply::Text},
    {"textfonttype", cn::textfonttype, Apply::Row},
    {"textred", cn::mtextred, Apply::Colour},
    {"textgreen", cn::mtextgreen, Apply::Colour},
    {"textblue", cn::mtextblue, Apply::Colour},
    {"textsize", cn::textsize, Apply::Row},
    {"textalignment", cn::textalignment, Apply::Row},
    {"texttransparency", cn::texttransparencyslider, Apply::Slider, 0, cn::texttransparency},
    {"watermarkalignment", cn::watermarkalignment, Apply::Row},
    {"watermarkappearon", cn::watermarkappearon, Apply::Row},
    {"watermarkresizeto", cn::watermarkresizeto, Apply::Row},
    {"watermarktransparency", cn::watermarktransparencyslider, Apply::Slider, 0,
     cn::watermarktransparency},
    {"jpegcolorspace", cn::jpegcolorspace, Apply::Row},
    {"pdfcompressionlevel", cn::pdfcompressionlevel, Apply::Row},
    {"pdfpasswordoptions", cn::pdfpasswordoptions, Apply::Row},
    {"pdfuserpassword", cn::pdfuserpassword, Apply::Password},
    {"pdfmasterpassword", cn::pdfmasterpassword, Apply::Password},
    {"showuserpassword", cn::showuserpassword, Apply::Check},
    {"grayscale", cn::grayscale, Apply::Check},
    {"colorinversion", cn::colorinversion, Apply::Check},
    {"colordepth48", cn::colordepth48, Apply::Check},
    {"showmasterpassword", cn::showmasterpassword, Apply::Check},
    {"pdfauthorname", cn::pdfauthorname, Apply::Text},
    {"pdftitle", cn::pdftitle, Apply::Text},
    {"pdfsubject", cn::pdfsubject, Apply::Text},
    {"pdfkeywords", cn::pdfkeywords, Apply::Text},
    {"pdfcreatortag", cn::pdfcreatortag, Apply::Text},
    {"pdfcreatortag1", cn::pdfcreatortag, Apply::Text},
    {"watermarkxalignment", cn::watermarkxalignment, Apply::Text},
    {"watermarkyalignment", cn::watermarkyalignment, Apply::Text},
    {"textxalignment", cn::textxalignment, Apply::Text},
    {"textyalignment", cn::textyalignment, Apply::Text},
    {"allowcopy", cn::allowcopy, Apply::Check},
    {"allowprint", cn::allowprint, Apply::Check},
    {"allowannotation", cn::allowannotation, Apply::Check},
    {"includeexif", cn::includeexif, Apply::Check},
    {"zoomfactor", cn::zoomfactor, Apply::Row},
    {"singlenameformat", cn::singlenameformat, Apply::Text},
    {"zeropadding", cn::zeropadding, Apply::Row},
    {"retaindates", cn::retaindates, Apply::Check},
    {"batesstartnumber", cn::batesstartnumber, Apply::TextUnlessBlank},
    {"batesnoofdigits", cn::batesnoofdigits, Apply::WholeRow},
    {"batespagemanipulation", cn::batespagemanipulation, Apply::WholeRow},
    {"batesprefix", cn::batesprefix, Apply::Text},
    // Every spelling the Bates suffix has had in profiles.
    {"batessuffix", cn::batessuffix, Apply::Text},
    {"batessufix", cn::batessuffix, Apply::Text},
    {"batesuffix", cn::batessuffix, Apply::Text},
    {"batesalignment", cn::batesalignment, Apply::WholeRow},
    {"batesfonttype", cn::batesfonttype, Apply::WholeRow},
    {"batesfontsize", cn::batesfontsize, Apply::WholeRow},
    {"batesred", cn::bred, Apply::Colour},
    {"batesgreen", cn::bgreen, Apply::Colour},
    {"batesblue", cn::bblue, Apply::Colour},
    {"autodpi", cn::autoDPI, Apply::RowOr, 6},
    {"autotiffcompression", cn::AutoTIFFCompression, Apply::RowOr, 2},
    {"Auto48BitColor", cn::Auto48BitColor, Apply::Check},
    {"AutoSplit", cn::Autosplit, Apply::Check},
    {"cquality", cn::ctiffjpgquality, Apply::QualityOr70, 0, cn::cquality},
    {"autoafterprocessing", cn::AutoAfterProcessing, Apply::RowUnlessBlank},
    {"mergemethod", cn::mergemethod, Apply::Row},
    {"mergeinterval", cn::mergeinterval, Apply::Row},
    {"mergefilename", cn::mergefilename, Apply::TrimmedName},
    {"mergemetadata", cn::mergemetadata, Apply::TrimmedCheck},
};

// Case is ignored, so "AutoDPI" finds "autodpi". An unknown key gives null and the callers skip
// it, which lets a profile with extra settings load.
const ReadRow* readRowNamed(const QString& name)
{
    for (const ReadRow& row : ReadRows) {
        if (name.compare(QLatin1StringView(row.name), Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}

// Anything but the word itself is false, including "1", "yes" and " true" with a space;
// TrimmedCheck trims before it asks.
bool isTrue(const QString& value)
{
    return value.compare(u"true"_s, Qt::CaseInsensitive) == 0;
}

bool isBlank(const QString& value)
{
    return value.trimmed().isEmpty();
}

// A relative path is refused because its meaning would depend on the current directory of the
// process.
bool isUsableFolder(const QString& path)
{
    const QFileInfo folder(path);
    return !path.isEmpty() && folder.isAbsolute() && folder.isDir() && folder.isWritable();
}

// One setting of the file: its first attribute, and the caption font's family beside it.
struct Setting
{
    QString name;
    QString value;
    // Empty when the element has no such attribute.
    QString family;
};

// What the whole file holds, read before anything is applied.
struct ParsedProfile
{
    std::vector<Setting> settings;
    // A copy of the version setting, kept apart because it decides how passwords are read. If the
    // file repeats it, the last one counts.
    QString version;
};

// The file read and checked; an error text when it cannot be used.
std::optional<QString> parseProfile(const QString& path, ParsedProfile& profile)
{
    const QFileInfo info(path);
    // Folders and missing paths stop here, before an attempt to open them.
    if (!info.isFile())
        return u"it is not a file"_s;
    if (info.size() > SettingsProfile::MaximumSize)
        return u"it is larger than %1 KiB"_s.arg(SettingsProfile::MaximumSize / 1024);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // The size is checked again on what was really read, as the file can change after the first
    // check. One byte beyond the limit is enough to tell a file that is too large from one of
    // exactly the maximum size, which is accepted.
    const QByteArray bytes = file.read(SettingsProfile::MaximumSize + 1);
    if (bytes.size() > SettingsProfile::MaximumSize)
        return u"it is larger than %1 KiB"_s.arg(SettingsProfile::MaximumSize / 1024);

    QXmlStreamReader xml(bytes);
    // Counts open elements: 1 inside the root, 2 inside a direct child. Elements without content
    // also produce an end token, so the count falls back to 1 after each setting.
    int depth = 0;
    bool rooted = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        // This token comes before the root element, so returning here means no entity declared in
        // it can reach an attribute value.
        case QXmlStreamReader::DTD:
            return u"it holds a document type declaration"_s;
        case QXmlStreamReader::EntityReference:
            return u"it refers to an entity"_s;
        case QXmlStreamReader::StartElement:
            ++depth;
            rooted = true;
            // Only direct children of the root are settings; attributes of the root and of deeper
            // elements are ignored. The element's own name is not checked. A child whose first
            // attribute is quality with the value "75" gives the name "quality" and the value
            // "75".
            if (depth == 2 && !xml.attributes().isEmpty()) {
                const QXmlStreamAttributes attributes = xml.attributes();
                Setting setting{attributes.first().qualifiedName().toString(),
                                attributes.first().value().toString(),
                                attributes.value(FamilyAttribute).toString()};
                // The version also stays in the list of settings, where applying it does nothing.
                if (setting.name.compare(VersionKey, Qt::CaseInsensitive) == 0)
                    profile.version = setting.value;
                profile.settings.push_back(std::move(setting));
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // The loop ends on an error as well as at the end of the document, so this must be asked
    // before the result is used. A file cut off halfway is refused here, although some settings
    // were already collected.
    if (xml.hasError())
        return u"%1 (line %2)"_s.arg(xml.errorString()).arg(xml.lineNumber());
    // A root without children passes: such a profile applies no setting and only runs the settling
    // steps.
    if (!rooted)
        return u"it holds no settings"_s;
    return std::nullopt;
}

// A password of a profile with a version is Base64 text of UTF-8; anything else is refused.
std::optional<QString> decodePassword(const QString& value)
{
    // Tested before toLatin1(), which would replace characters outside Latin-1 with a question
    // mark.
    for (QChar c : value) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    // By default Qt skips characters that are not Base64; with this option one stray character,
    // even a space, refuses the text. "YWJj" decodes to "abc", and an empty value to an empty
    // password.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // Stateless makes a multi-byte character cut off at the end count as an error instead of being
    // held for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work when its result is converted to a QString, so the text has to be
    // made before hasError() is asked.
    QString text = utf8(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// One load: the settings applied in file order, then the settling steps.
class Loader
{
public:
    // Only references are kept, so the model and the follow-ups must outlive the loader.
    Loader(ControlModel& controls, const SettingsFollowUps& followUps)
        : m_controls(controls), m_followUps(followUps)
    {
    }

    // The passwords decoded ahead, so a bad one refuses the file before anything changes.
    std::optional<QString> prepare(const ParsedProfile& profile)
    {
        // A version that is not blank means the passwords are Base64; without one they are taken
        // as plain text. apply() relies on this flag and on the decoded passwords, so prepare()
        // has to run first on the same loader.
        m_encoded = !isBlank(profile.version);
        for (const Setting& setting : profile.settings) {
            const ReadRow* row = readRowNamed(setting.name);
            if (!row || row->apply != Apply::Password || !m_encoded)
                continue;
            const std::optional<QString> decoded = decodePassword(setting.value);
            if (!decoded)
                return u"a password in it is not valid Base64 text"_s;
            // Filed under the control's name rather than the key in the file, because applyRow
            // looks it up by control.
            m_decoded.insert(row->control, *decoded);
        }
        return std::nullopt;
    }

    QStringList apply(const ParsedProfile& profile)
    {
        // When several settings reach the same control, the last one in the file wins, as with
        // "pdfcreatortag" and "pdfcreatortag1".
        for (const Setting& setting : profile.settings) {
            if (const ReadRow* row = readRowNamed(setting.name))
                applyRow(*row, setting);
        }
        settle();
        return m_notes;
    }

private:
    void selectRow(QLatin1StringView name, qint64 row)
    {
        PopupControl& popup = m_controls.popup(name);
        // With five items, rows -1 to 4 are accepted, -1 meaning no selection, and 5 changes
        // nothing. The range is checked on the 64-bit number, before it is narrowed to int.
        if (row >= -1 && row < popup.items().size())
            popup.setSelectedIndex(int(row));
    }

    void applyRow(const ReadRow& row, const Setting& setting)
    {
        const QString& value = setting.value;
        // Worked out for each setting, though some cases ignore it. Text without a leading number
        // gives 0, so a blank value under Row selects row 0; the cases that treat blanks
        // differently test for them first.
        const qint64 number = leadingNumber(value);
        switch (row.apply) {
        case Apply::Row:
            selectRow(row.control, number);
            // The family is selected after the row, so the name decides where the font menu is
            // ordered differently from the one the profile was saved with.
            if (row.control == cn::textfonttype && !setting.family.isEmpty())
                m_controls.popup(row.control).selectText(setting.family);
            break;
        case Apply::TiffRow:
            selectRow(row.control, number == 8 ? 7 : number);
            break;
        case Apply::Check:
            m_controls.checkBox(row.control).setChecked(isTrue(value));
            break;
        case Apply::TrimmedCheck:
            m_controls.checkBox(row.control).setChecked(isTrue(value.trimmed()));
            break;
        case Apply::Text:
            m_controls.text(row.control).setText(value);
            break;
        case Apply::FirstName:
            m_controls.checkBox(row.control).setChecked(isTrue(value));
            m_controls.control(cn::combinefilename).setEnabled(!isTrue(value));
            break;
        case Apply::QualityOr70:
            // Blank values are caught before the shared slider code, which would read them as 0.
            if (isBlank(value)) {
                m_controls.range(row.control).setValue(70);
                m_controls.text(row.partner).setText(u"70"_s);
                break;
            }
            [[fallthrough]];
        case Apply::Slider:
            // With "75%" the slider goes to 75 and its handler writes "75" into the field, then
            // the next line puts "75%" back. For the editable fields that text change leaves the
            // field pending, and the next timer tick gives the slider the same number again.
            m_controls.range(row.control).setValue(number);
            m_controls.text(row.partner).setText(value);
            break;
        case Apply::RowOr:
            // A blank "autodpi" selects row 6 and a blank "autotiffcompression" row 2, as the
            // table gives them.
            selectRow(row.control, isBlank(value) ? row.fallback : number);
            break;
        case Apply::RowUnlessBlank:
            if (!isBlank(value))
                selectRow(row.control, number);
            break;
        case Apply::WholeRow: {
            bool whole = false;
            // The whole trimmed text must be a number: " 3 " selects row 3 and "3 pt" changes
            // nothing, whereas Row would take its leading 3.
            const int rowNumber = value.trimmed().toInt(&whole);
            if (whole)
                selectRow(row.control, rowNumber);
            break;
        }
        case Apply::TextUnlessBlank:
            if (!isBlank(value))
                m_controls.text(row.control).setText(value);
            break;
        case Apply::TrimmedName:
            if (!isBlank(value))
                m_controls.text(row.control).setText(value.trimmed());
            break;
        case Apply::Folder:
            // An empty folder is no folder: the current one stays, unmentioned.
            if (isUsableFolder(value))
                m_controls.text(row.control).setText(value);
            else if (!isBlank(value))
                m_notes << u"The save-in folder of the profile was not used: it is not an "
                           u"existing folder that can be written to."_s;
            break;
        case Apply::Password:
            // prepare() has stored an entry for each password setting of an encoded profile, so
            // the lookup finds one.
            m_controls.text(row.control).setText(m_encoded ? m_decoded.value(row.control) : value);
            break;
        case Apply::Colour:
            // Held back until settle(), which sets the components of each colour together.
            m_colours.insert(row.control, number);
            break;
        // prepare() has already used it.
        case Apply::Version:
            break;
        }
    }

    void setColour(QLatin1StringView red, QLatin1StringView green, QLatin1StringView blue)
    {
        // A component the profile lacks becomes 0. A file holding only "textred" as 200 gives 200,
        // 0, 0, and one without caption colours makes the caption black, whatever was set before.
        for (QLatin1StringView component : {red, green, blue})
            m_controls.range(component).setValue(m_colours.value(component, 0));
    }

    // Brings the controls into a consistent state once the file's values are in. The order
    // matters: defaults come before the rules that read them, and the swatch comes after its
    // components. These steps look at the controls, not the profile, so they also fill gaps that
    // were there before the load.
    void settle()
    {
        SettingsFollowUps::run(m_followUps.checkcolorformat);
        SettingsFollowUps::run(m_followUps.mergecheckext);
        setColour(cn::mtextred, cn::mtextgreen, cn::mtextblue);
        setColour(cn::bred, cn::bgreen, cn::bblue);
        fillBatesSwatch(m_controls);
        // A row already selected is kept; only a menu with no selection falls back to its first
        // row.
        for (QLatin1StringView name :
             {cn::watermarkalignment, cn::textalignment, cn::watermarkresizeto, cn::imageformat,
              cn::colorformat, cn::bwformat, cn::resizingmethod, cn::papersize, cn::dotperinch,
              cn::textappearon, cn::tiffcompression, cn::pdfcompressionlevel, cn::textsize,
              cn::zoomfactor, cn::pdfversionnumber1, cn::compressionlevel1})
            selectRowWhenNone(m_controls, name, 0);
        selectRowWhenNone(m_controls, cn::zeropadding, 3);
        // Row 4 lies below the first archival row, 6, so this default does not set off the version
        // rule further down.
        selectRowWhenNone(m_controls, cn::pdfversionnumber, 4);
        for (QLatin1StringView name : {cn::picwidth, cn::picheight}) {
            if (m_controls.text(name).text().isEmpty())
                m_controls.text(name).setText(u"0"_s);
        }
        // A quality of "0" ends as 75 in both field and slider, and a percentage of "0" as 80, so
        // neither is left at zero.
        setValueWhenZero(m_controls, cn::quality, cn::qualityslider, 75);
        setValueWhenZero(m_controls, cn::percentage, cn::percentageslider, 80);
        // Runs after the file's own permissions are in, so it overrides them: version row 6 with
        // "allowcopy" set to "false" ends with copying allowed.
        PreferencesBehaviour::applyPdfVersionRule(m_controls);
        // The file name takes its extension from the output mode, so this waits until
        // "imageformat" has a selected row.
        SettingsFollowUps::run(m_followUps.changefilenamebasedonimageformat);
        // The passwords and their "Show" boxes may come in either order in the file, so the masks
        // are set once both are in place.
        PreferencesBehaviour::applyPasswordMasks(m_controls);
    }

    ControlModel& m_controls;
    const SettingsFollowUps& m_followUps;
    bool m_encoded = false;
    // Decoded passwords by control name; filled only for a profile that has a version.
    QHash<QString, QString> m_decoded;
    QHash<QString, qint64> m_colours;
    // Remarks for the user about settings that were passed over; they do not make the load fail.
    QStringList m_notes;
};

}  // namespace

SettingsProfile::SettingsProfile(ControlModel& controls, SettingsFollowUps followUps)
    : m_controls(controls), m_followUps(std::move(followUps))
{
}

SettingsProfile::Result SettingsProfile::save(const QString& path)
{
    // Both hooks must run before a control is read: the first can move sliders to typed values,
    // the second can change the merged file name.
    SettingsFollowUps::run(m_followUps.beforeSave);
    SettingsFollowUps::run(m_followUps.mergecheckext);
    // The lookup is by exact key, case included, unlike the reading side.
    QHash<QString, const Control*> byKey;
    for (const Control* control : m_controls.storedControls())
        byKey.insert(control->setting().key, control);

    const QString name = QFileInfo(path).fileName();
    platform::AtomicReplace output(path);
    if (!output.open())
        return {false, u"The settings profile %1 could not be saved: %2"_s.arg(
                           name, output.errorString())};
    QXmlStreamWriter xml(&output.file());
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(u"Quorvane"_s);
    for (const char* key : WrittenKeys) {
        const QString k = QString::fromLatin1(key);
        xml.writeEmptyElement(u"VL"_s);
        if (k == VersionKey) {
            // Having a version text is what makes a later load treat passwords as Base64.
            xml.writeAttribute(k, platform::AppInfo::copyrightNotice());
            continue;
        }
        // The pointer is used without a null test, so a key added to the written list needs a
        // stored control whose setting has exactly that key.
        const Control& control = *byKey.value(k);
        xml.writeAttribute(k, settingText(control));
        // The font's name goes in beside its row number, because a row alone depends on the order
        // of the font menu.
        if (control.name() == cn::textfonttype)
            xml.writeAttribute(FamilyAttribute,
                               static_cast<const PopupControl&>(control).selectedText());
    }
    xml.writeEndDocument();
    // A write error is tested first and skips the commit, so a profile written only in part does
    // not replace the file at the path.
    if (xml.hasError() || !output.commit())
        return {false, u"The settings profile %1 could not be saved: %2"_s.arg(
                           name, output.errorString())};
    return {true, u"Settings File %1 Saved"_s.arg(name)};
}

SettingsProfile::Result SettingsProfile::load(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Builds the answer for both stages that can refuse. It is used only before apply() is called,
    // which keeps its statement that no setting was changed true.
    const auto refused = [&name](const QString& reason) {
        return Result{false, u"The settings profile %1 was not loaded: %2. No setting was "
                             u"changed."_s.arg(name, reason)};
    };
    ParsedProfile profile;
    if (const std::optional<QString> error = parseProfile(path, profile))
        return refused(*error);
    Loader loader(m_controls, m_followUps);
    if (const std::optional<QString> error = loader.prepare(profile))
        return refused(*error);
    // Any notes follow as further lines of the same message, and the result still counts as a
    // success.
    QStringList lines{u"Settings Loaded"_s};
    lines += loader.apply(profile);
    return {true, lines.join(u'\n')};
}

}  // namespace qrvn
