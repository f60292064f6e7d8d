#include "settings/SettingsStore.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/LeadingNumber.h"
#include "platform/system/CredentialStore.h"
#include "platform/system/PreferencesStore.h"
#include "settings/SettingValues.h"
#include "settings/StartupDefaults.h"

#include <QFontDatabase>

#include <optional>

namespace qrvn {

namespace {

using namespace Qt::StringLiterals;
namespace cn = controlname;

// The keys the restore reads, in the order it reads them. The six folders (savein,
// savein1, batessavein and the automator's three) are saved but never read back.
// clang-format off
const char* const RestoreOrder[] = {
    "resizingmethod", "imageformat", "jpegcolorspace", "colorformat", "bwformat",
    "combinefilename", "keepsubfolderstructure", "colordepth48", "usefirstname",
    "onefileonefolder", "papersize", "picwidth", "picheight", "keepaspectratio", "keepdates",
    "percentage", "quality", "dotperinch", "tiffcompression", "pdfpasswordoptions",
    "copyrighttag", "textcaption", "textred", "textgreen", "textblue", "batesstartnumber",
    "batesnoofdigits", "batesprefix", "batessuffix", "batesalignment", "batesfonttype",
    "batesfontsize", "batespagemanipulation", "batesred", "batesgreen", "batesblue",
    "textfonttype", "textsize", "textalignment", "pdfcompressionlevel", "pdfuserpassword",
    "pdfcreatortag", "pdfmasterpassword", "showuserpassword", "grayscale", "colorinversion",
    "keeptree", "useforallmeta", "showmasterpassword", "pdfauthorname", "pdfsubject", "pdftitle",
    "pdfkeywords", "includeexif", "allowcopy", "allowprint", "allowannotation", "zoomfactor",
    "singlenameformat", "zeropadding", "textappearon", "watermarkxalignment",
    "watermarkyalignment", "textxalignment", "textyalignment", "texttransparency",
    "watermarkalignment", "watermarkappearon", "watermarkresizeto", "watermarktransparency",
    "pdfversionnumber", "pdfversionnumber1", "compressionlevel1", "mergemethod", "mergeinterval",
    "mergefilename", "mergemetadata", "retaindates", "dateformat", "dateformat2",
    "dontmesswiththelist", "justcheckthefilecase", "restartnumber", "filecase", "filenameformat",
    "fcnoofdigits", "datetouse1", "datetouse2", "fcprefix", "fcsuffix", "fcstartno", "autodpi",
    "autotiffcompression", "Auto48BitColor", "AutoSplit", "cquality", "autoafterprocessing"};
// clang-format on

// A stored value read as a text; a boolean where a text is read counts as absent.
std::optional<QString> asText(const std::optional<QVariant>& value)
{
    if (!value || value->typeId() == QMetaType::Bool || !value->canConvert<QString>())
        return std::nullopt;
    return value->toString();
}

// A stored value read as a boolean: a boolean, or the text "true" or "false" of a store
// that keeps no types; anything else counts as absent.
std::optional<bool> asBoolean(const std::optional<QVariant>& value)
{
    if (!value)
        return std::nullopt;
    if (value->typeId() == QMetaType::Bool)
        return value->toBool();
    const QString text = value->toString();
    if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// The row a stored row index selects: -1 for none; a row the menu does not have counts
// as absent. The TIFF compression menu lost a row once, so its stored 8 is now row 7.
std::optional<int> asRow(const std::optional<QVariant>& value, const PopupControl& popup)
{
    const std::optional<QString> text = asText(value);
    if (!text)
        return std::nullopt;
    qint64 row = leadingNumber(*text);
    if (popup.name() == cn::tiffcompression && row == 8)
        row = 7;
    if (row < -1 || row >= popup.items().size())
        return std::nullopt;
    return int(row);
}

// One run of the restore: the rows read in order, with the colours gathered on the way.
class Restorer
{
public:
    Restorer(ControlModel& controls, const platform::PreferencesStore& preferences)
        : m_controls(controls), m_preferences(preferences)
    {
        for (Control* control : controls.storedControls())
            m_byKey.insert(control->setting().key, control);
    }

    Control& control(const QString& key) const { return *m_byKey.value(key); }

    void row(const QString& key)
    {
        Control* control = m_byKey.value(key);
        const std::optional<QVariant> value = m_preferences.value(key);
        switch (control->setting().form) {
        case ControlSetting::Form::RowIndex:
            restoreRow(key, static_cast<PopupControl&>(*control), value);
            break;
        case ControlSetting::Form::Boolean:
            if (const std::optional<bool> checked = asBoolean(value)) {
                static_cast<CheckBoxControl&>(*control).setChecked(*checked);
                if (control->name() == cn::UseFirstName)
                    m_controls.control(cn::combinefilename).setEnabled(!*checked);
            }
            break;
        case ControlSetting::Form::Text:
            if (const std::optional<QString> text = asText(value))
                static_cast<TextControl&>(*control).setText(*text);
            break;
        case ControlSetting::Form::Number:
            if (control->kind() == Control::Kind::Slider)
                restoreSlider(key, static_cast<RangeControl&>(*control), value);
            else
                restoreColour(key, value);
            break;
        }
    }

private:
    void restoreRow(const QString& key, PopupControl& popup, const std::optional<QVariant>& value)
    {
        if (const std::optional<int> row = asRow(value, popup))
            popup.setSelectedIndex(*row);
        else if (!value && key == u"autodpi"_s)
            popup.setSelectedIndex(6);
        else if (!value && key == u"autotiffcompression"_s)
            popup.setSelectedIndex(2);
        if (key == cn::jpegcolorspace && popup.selectedIndex() < 0)
            popup.setSelectedIndex(0);
        if (key == cn::textfonttype && value)
            selectStoredFamily(popup);
    }

    // The family saved beside the caption font's row wins where this machine has it, also
    // when the row itself is past the end of this machine's list.
    void selectStoredFamily(PopupControl& popup)
    {
        const std::optional<QString> family =
            asText(m_preferences.value(SettingsStore::FontFamilyKey));
        if (family && !family->isEmpty() && popup.selectedText() != *family)
            popup.selectText(*family);
    }

    // The field beside the slider takes the stored text, the slider its number. The slider
    // is set first, so the field keeps the stored text over the slider's write-back.
    void restoreSlider(const QString& key, RangeControl& slider,
                       const std::optional<QVariant>& value)
    {
        std::optional<QString> text = asText(value);
        if (!text && key == cn::cquality)
            text = u"70"_s;
        if (!text)
            return;
        if (key == cn::percentage && *text == u"0"_s)
            text = u"75"_s;
        slider.setValue(leadingNumber(*text));
        m_controls.text(key).setText(*text);
    }

    // Colour components are gathered and reach the window at the last of their three
    // keys, read or not; a component never read is 0.
    void restoreColour(const QString& key, const std::optional<QVariant>& value)
    {
        const qint64 component = leadingNumber(asText(value).value_or(QString()));
        const struct
        {
            const char* key;
            qint64* slot;
        } slots[] = {{"textred", &m_caption[0]},  {"textgreen", &m_caption[1]},
                     {"textblue", &m_caption[2]}, {"batesred", &m_bates[0]},
                     {"batesgreen", &m_bates[1]}, {"batesblue", &m_bates[2]}};
        for (const auto& slot : slots) {
            if (key == QLatin1StringView(slot.key))
                *slot.slot = component;
        }
        if (key == u"textblue"_s)
            setColour(m_caption, cn::mtextred, cn::mtextgreen, cn::mtextblue);
        if (key == u"batesblue"_s) {
            setColour(m_bates, cn::bred, cn::bgreen, cn::bblue);
            fillBatesSwatch(m_controls);
        }
    }

    void setColour(const qint64 (&rgb)[3], QLatin1StringView red, QLatin1StringView green,
                   QLatin1StringView blue)
    {
        m_controls.range(red).setValue(rgb[0]);
        m_controls.range(green).setValue(rgb[1]);
        m_controls.range(blue).setValue(rgb[2]);
    }

    ControlModel& m_controls;
    const platform::PreferencesStore& m_preferences;
    QHash<QString, Control*> m_byKey;
    qint64 m_caption[3] = {0, 0, 0};
    qint64 m_bates[3] = {0, 0, 0};
};

}  // namespace

const QString SettingsStore::FontFamilyKey = u"textfontfamily"_s;

SettingsStore::SettingsStore(ControlModel& controls, platform::PreferencesStore& preferences,
                             platform::CredentialStore& credentials, SettingsFollowUps followUps)
    : m_controls(controls), m_preferences(preferences), m_credentials(credentials),
      m_followUps(std::move(followUps))
{
}

QString SettingsStore::keptKey(const QString& secretKey)
{
    // Without the "pdf" of the key: the preferences file never names a password's key.
    return secretKey.sliced(3) + u"inkeyring"_s;
}

bool SettingsStore::keptInKeyring(const QString& secretKey) const
{
    return asBoolean(m_preferences.value(keptKey(secretKey))).value_or(false);
}

bool SettingsStore::tellKeyringOnce(const QString& error)
{
    if (m_keyringTold)
        return false;
    m_keyringTold = true;
    // The store's own words are for the error output; the message says what to do.
    qWarning("The credential store cannot be used: %s", qUtf8Printable(error));
    return true;
}

QString SettingsStore::savesettings()
{
    SettingsFollowUps::run(m_followUps.beforeSave);
    SettingsFollowUps::run(m_followUps.mergecheckext);
    QStringList unsaved;
    QString keyringError;
    for (const Control* control : m_controls.storedControls()) {
        const ControlSetting& setting = control->setting();
        if (setting.place == ControlSetting::Place::CredentialStore) {
            const QString& text = static_cast<const TextControl*>(control)->text();
            const auto unread = m_unreadSecrets.constFind(setting.key);
            if (unread != m_unreadSecrets.cend() && *unread == text)
                continue;
            QString error;
            if (m_credentials.write(setting.key, text, error)) {
                m_unreadSecrets.remove(setting.key);
                m_preferences.setValue(keptKey(setting.key), !text.isEmpty());
            } else if (!text.isEmpty() || keptInKeyring(setting.key)) {
                // An empty password that was never kept loses nothing.
                keyringError = error;
            }
            continue;
        }
        m_preferences.setValue(setting.key, settingValue(*control));
        if (control->name() == cn::textfonttype)
            m_preferences.setValue(FontFamilyKey,
                                   static_cast<const PopupControl*>(control)->selectedText());
    }
    if (!keyringError.isEmpty() && tellKeyringOnce(keyringError))
        unsaved << u"The default PDF passwords cannot be kept because no keyring is available; "
                   u"they are not saved anywhere else. To keep them, install a keyring (such "
                   u"as GNOME Keyring or KWallet) for your desktop session, or unlock it, and "
                   u"save the settings again."_s;
    if (!m_preferences.sync())
        unsaved.prepend(u"The settings could not be saved: "_s + m_preferences.errorString());
    return unsaved.join(u'\n');
}

QString SettingsStore::loadsettings(const QStringList& fontFamilies)
{
    PopupControl& fonts = m_controls.popup(cn::textfonttype);
    QStringList rows = fonts.items();
    for (const QString& family : fontFamilies) {
        if (!family.contains(u"al "_s, Qt::CaseInsensitive))
            rows << family;
    }
    fonts.setItems(rows, fonts.selectedIndex() < 0 ? 0 : fonts.selectedIndex());
    PopupControl& batesFonts = m_controls.popup(cn::batesfonttype);
    if (batesFonts.selectedIndex() < 0)
        batesFonts.setSelectedIndex(0);

    QStringList problems;
    if (const QString notice = m_preferences.takeOpeningNotice(); !notice.isEmpty())
        problems << notice;
    QString keyringError;
    Restorer restorer(m_controls, m_preferences);
    for (const char* key : RestoreOrder) {
        const QString name = QString::fromLatin1(key);
        if (restorer.control(name).setting().place == ControlSetting::Place::CredentialStore)
            restoreSecret(name, keyringError);
        else
            restorer.row(name);
    }
    applyStartupDefaults(m_controls, m_followUps);
    if (!keyringError.isEmpty() && tellKeyringOnce(keyringError))
        problems << u"The default PDF passwords kept in the keyring could not be read because no "
                    u"keyring is available, so they are empty for now; they stay kept as they "
                    u"were. Install a keyring (such as GNOME Keyring or KWallet) for your desktop "
                    u"session, or unlock it, and start Quorvane again."_s;
    return problems.join(u'\n');
}

void SettingsStore::restoreSecret(const QString& key, QString& keyringError)
{
    TextControl& field = m_controls.text(key);
    const platform::CredentialStore::ReadResult read = m_credentials.read(key);
    switch (read.status) {
    case platform::CredentialStore::ReadStatus::Found:
        field.setText(read.text);
        m_unreadSecrets.remove(key);
        m_preferences.setValue(keptKey(key), !read.text.isEmpty());
        break;
    case platform::CredentialStore::ReadStatus::NotFound:
        m_unreadSecrets.remove(key);
        m_preferences.setValue(keptKey(key), false);
        break;
    case platform::CredentialStore::ReadStatus::Failed:
        m_unreadSecrets.insert(key, field.text());
        // Only a password known to be kept is missed; a user who never set one is not told.
        if (keptInKeyring(key))
            keyringError = read.error;
        break;
    }
}

QStringList SettingsStore::installedFontFamilies()
{
    return QFontDatabase::families();
}

}  // namespace qrvn
