// qrvn-run [--threads N] [--memory-budget MiB] JOB.json: the headless driver of one
// conversion run, for tests and checks.
// It fills the "Control Center" controls from the job, adds the files and folders to the
// list as a drop and the folder import would, calls dostart and, once the run has ended,
// prints the status log as the log control shows it (newest line first). What the
// additions put in front of the log ("2 Documents and Images added to the list", ...)
// is printed first, newest first as well. --threads sets how many pages are worked on at
// once (default: one per core), --memory-budget how many MiB the pages in flight may take
// (default: 1 GiB, or a quarter of the machine's memory where that is less).
//
// A job with "job": "rename" runs the "Filename Changer" instead (tools/RenameRun.h).
// The job is a JSON object of these keys, each optional:
//   "controls"         {name: value} by control name (the caption colour also by its settings
//                      keys "textred", "textgreen", "textblue"): a popup takes its row's text
//                      and a text control a text (a number as its text), a check box true or
//                      false, a slider a number, a window value a number or its decimal text.
//                      A control the job does not name keeps its start value, as in a
//                      freshly opened window (no saved settings are read).
//   "files"            files dropped on the list, each a file's path or an object
//                      {"path": "...", "range": "1-3,5", "password": "...", "base": "/abs"}.
//                      They become rows as a drop adds them: files of other types are left
//                      out, the row adder reads page counts and document information and
//                      orders the rows by path. "range" is typed into the row's page-range
//                      cell afterwards as a user would (and kept as the list keeps it);
//                      without it the row lists every page. "password" answers the unlock
//                      prompt of a locked PDF, "passwords": ["wrong", "right"] answers it
//                      in turn; a locked PDF the job gives no (more) answer for is
//                      cancelled and gets no row. "base" is the folder the file was listed
//                      through, an absolute folder holding it: with "keeptree" on, the
//                      output goes into the save-in folder + the file's folder below the
//                      base. Files with the same base are dropped together, those without
//                      one first.
//   "folders"          folders imported after the files, each {"path": "/abs",
//                      "subfolders": true, "filter": "Include Only PDF Documents"}:
//                      "subfolders" answers the sub-folder question (default false),
//                      "filter" is the "Load Folders" filter (default: all supported types).
//   "stop_before_row"  N: the run is asked to stop as its row N (from 1) starts.
//   "settings"         "/abs/folder": the preferences store is the file "Quorvane.conf" in that
//                      folder (never the user's own); each Start saves the settings there, as
//                      the window's Start does. Passwords are not kept: the driver reaches no
//                      credential store, and says so.
//   "restore"          true: the settings are restored from "settings" as the window does when
//                      it opens, before the job's controls apply. Needs "settings".
//   "profile"          "/abs/x.vlz": a settings profile loaded as the menu command loads it,
//                      after the restore and before the job's controls apply.
//   "save_profile"     "/abs/y.vlz": the settings written to a profile once the job's controls
//                      and files are set, as the menu command writes it.
//   "driver"           "alternative": the run takes the alternative conversion driver
//                      (`processallorg`) or, in the PDF modes, the alternative PDF output
//                      driver (`processallpdf1`); "live" (the default) the window's own.
//   "job"              "merge", "bates" or "optimize": the "PDF Merger", "Bates Numbering"
//                      or "PDF Optimizer" page's job instead (ToolJobs.h); it takes
//                      "controls" and "files" (a path, or {"path", "password"/"passwords"}
//                      as above) only; "optimize" prints the list's size columns last.
//                      "rename": the "Filename Changer" job (RenameRun.h). "automator" or
//                      "audit", with "seconds" and "report": a job of the "Control Center"
//                      controls and list instead of the conversion run (ListJobs.h).
//                      On a "merge" or "automator" job "driver" takes "alternative" too,
//                      the page's alternative driver on the same job (ToolJobs.h, ListJobs.h).
// Every Start lets typed fields reach their sliders first, as the window does. Messages of
// the settings (a loaded or saved profile, a failed save) are printed as "message: " lines.
// Exit 0 when the run ended or was refused, 2 when the job file cannot be read, holds a key
// not named here or a value of the wrong type; the reason goes to the error output.

#include "ListJobs.h"
#include "RenameRun.h"
#include "ToolJobs.h"

#include "engine/context/OutputModeHelpers.h"
#include "engine/context/WorkerResources.h"
#include "engine/controller/ConversionController.h"
#include "inputlist/ConversionList.h"
#include "inputlist/FileImport.h"
#include "inputlist/JobTable.h"
#include "inputlist/ScriptedPasswordPrompt.h"
#include "inputlist/SubFolderQuestion.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "merge/MergeFileName.h"
#include "pdf/modes/PdfOutputDriver.h"
#include "platform/system/PreferencesFile.h"
#include "platform/system/ProcessEnvironment.h"
#include "platform/system/UnavailableCredentialStore.h"
#include "platform/worker/HelperReserve.h"
#include "settings/PreferencesBehaviour.h"
#include "settings/SettingValues.h"
#include "settings/SettingsProfile.h"
#include "settings/SettingsStore.h"
#include "settings/WatermarkStore.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

[[noreturn]] void fail(const QString& reason)
{
    std::fprintf(stderr, "qrvn-run: %s\n", qPrintable(reason));
    std::exit(2);
}

// The value of a popup or text control: a text, or a number as its text.
QString controlText(const QString& name, const QJsonValue& value)
{
    if (!value.isString() && !value.isDouble())
        fail(QStringLiteral("control \"%1\" takes a text").arg(name));
    return value.isString() ? value.toString() : value.toVariant().toString();
}

void setControl(qrvn::ControlModel& controls, const QString& name, const QJsonValue& value)
{
    qrvn::Control* control = controls.find(name);
    if (!control)
        fail(QStringLiteral("unknown control \"%1\"").arg(name));
    switch (control->kind()) {
    case qrvn::Control::Kind::Popup: {
        auto& popup = controls.popup(name);
        const QString text = controlText(name, value);
        if (!popup.selectText(text))
            fail(QStringLiteral("control \"%1\" has no row \"%2\"").arg(name, text));
        break;
    }
    case qrvn::Control::Kind::CheckBox:
        if (!value.isBool())
            fail(QStringLiteral("control \"%1\" takes true or false").arg(name));
        controls.checkBox(name).setChecked(value.toBool());
        break;
    case qrvn::Control::Kind::Slider:
        if (!value.isDouble())
            fail(QStringLiteral("control \"%1\" takes a number").arg(name));
        controls.range(name).setValue(static_cast<qint64>(value.toDouble()));
        break;
    case qrvn::Control::Kind::Value: {
        // Window values (the caption colour) take a number or its decimal text.
        bool ok = value.isDouble();
        qint64 number = static_cast<qint64>(value.toDouble());
        if (value.isString())
            number = value.toString().toLongLong(&ok);
        if (!ok)
            fail(QStringLiteral("control \"%1\" takes a number").arg(name));
        controls.range(name).setValue(number);
        // The Bates components fill the swatch as the settings' loaders do.
        if (name == qrvn::controlname::bred || name == qrvn::controlname::bgreen ||
            name == qrvn::controlname::bblue)
            qrvn::fillBatesSwatch(controls);
        break;
    }
    case qrvn::Control::Kind::Swatch: {
        const QColor colour = QColor::fromString(value.toString());
        if (!value.isString() || !colour.isValid())
            fail(QStringLiteral("control \"%1\" takes a colour such as \"#80ff0000\"").arg(name));
        controls.range(name).setValue(colour.rgba());
        break;
    }
    case qrvn::Control::Kind::TextField:
    case qrvn::Control::Kind::TextArea:
    case qrvn::Control::Kind::Label:
        controls.text(name).setText(controlText(name, value));
        break;
    default:
        fail(QStringLiteral("control \"%1\" cannot be set from a job").arg(name));
    }
}

// Refuses any key of `object` outside `known`; `where` names the object in the reason.
void refuseUnknownKeys(const QJsonObject& object, const QStringList& known, const QString& where)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!known.contains(it.key()))
            fail(QStringLiteral("%1unknown key \"%2\"").arg(where, it.key()));
    }
}

// One entry of the job's "files".
struct FileEntry
{
    QString path;           // absolute
    QString range;          // empty: the row's own
    QStringList passwords;  // the unlock prompt's answers, in turn
    QString base;           // the list's base folder, or JobTable::NoBaseFolder
};

// One entry of the job's "folders".
struct FolderEntry
{
    QString path;
    bool subfolders = false;
    QString filter;
};

// The text under `key` of `o`, "" when missing; anything else is refused.
QString textKey(const QJsonObject& o, const char* key, const QString& where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isUndefined() && !v.isString())
        fail(QStringLiteral("%1\"%2\" takes a text").arg(where, QLatin1String(key)));
    return v.toString();
}

FileEntry readFileEntry(const QJsonValue& value, qsizetype number)
{
    const QString where = QStringLiteral("file entry %1: ").arg(number);
    FileEntry entry;
    QString base;
    if (value.isString()) {
        entry.path = value.toString();
    } else if (value.isObject()) {
        const QJsonObject o = value.toObject();
        refuseUnknownKeys(o,
                          {QStringLiteral("path"), QStringLiteral("range"),
                           QStringLiteral("password"), QStringLiteral("passwords"),
                           QStringLiteral("base")},
                          where);
        entry.path = textKey(o, "path", where);
        entry.range = textKey(o, "range", where);
        if (o.contains(QStringLiteral("password")))
            entry.passwords << textKey(o, "password", where);
        const QJsonValue passwords = o.value(QStringLiteral("passwords"));
        if (!passwords.isUndefined()) {
            if (o.contains(QStringLiteral("password")))
                fail(where + QStringLiteral("\"password\" and \"passwords\" exclude each other"));
            if (!passwords.isArray())
                fail(where + QStringLiteral("\"passwords\" takes an array of texts"));
            for (const QJsonValue& p : passwords.toArray()) {
                if (!p.isString())
                    fail(where + QStringLiteral("\"passwords\" takes an array of texts"));
                entry.passwords << p.toString();
            }
        }
        base = textKey(o, "base", where);
    } else {
        fail(QStringLiteral("file entry %1 takes a path or an object").arg(number));
    }
    if (entry.path.isEmpty())
        fail(QStringLiteral("file entry %1 has no path").arg(number));

    const QString folder = QDir::toNativeSeparators(QFileInfo(entry.path).absolutePath());
    entry.path = QFileInfo(entry.path).absoluteFilePath();
    entry.base = qrvn::JobTable::NoBaseFolder;
    if (!base.isEmpty()) {
        // The engine moves the folder from its base to the save-in folder by replacing
        // the base's text in it, so the base must be a leading part of whole folder names.
        const QString refused = where + QStringLiteral("base \"%1\"").arg(base);
        if (!QDir::isAbsolutePath(base))
            fail(refused + QStringLiteral(" is not an absolute path"));
        entry.base = QDir::toNativeSeparators(QDir::cleanPath(base));
        const QString parent =
            entry.base.endsWith(QDir::separator()) ? entry.base : entry.base + QDir::separator();
        if (!(folder + QDir::separator()).startsWith(parent))
            fail(refused + QStringLiteral(" is not a folder holding ") + entry.path);
    }
    return entry;
}

FolderEntry readFolderEntry(const QJsonValue& value, qsizetype number)
{
    const QString where = QStringLiteral("folder entry %1: ").arg(number);
    if (!value.isObject())
        fail(QStringLiteral("folder entry %1 takes an object").arg(number));
    const QJsonObject o = value.toObject();
    refuseUnknownKeys(
        o, {QStringLiteral("path"), QStringLiteral("subfolders"), QStringLiteral("filter")}, where);
    FolderEntry entry;
    entry.path = textKey(o, "path", where);
    entry.filter = textKey(o, "filter", where);
    const QJsonValue subfolders = o.value(QStringLiteral("subfolders"));
    if (!subfolders.isUndefined() && !subfolders.isBool())
        fail(where + QStringLiteral("\"subfolders\" takes true or false"));
    entry.subfolders = subfolders.toBool(false);
    if (!QFileInfo(entry.path).isDir())
        fail(where + QStringLiteral("\"%1\" is not a folder").arg(entry.path));
    return entry;
}

// Answers the sub-folder question of the folder being imported.
class FolderAnswer : public qrvn::SubFolderQuestion
{
public:
    bool askSubFolders() override { return yes; }
    bool yes = false;
};

// The run's helpers, launched before the list is counted when the job lists a PDF file,
// with the limits the run will give its own (`threads` 0: one a core; -1: none). The ones
// the run does not take end with this object.
class ReservedHelpers
{
public:
    ReservedHelpers(int threads, qint64 budgetMiB, const std::vector<FileEntry>& files)
    {
        const bool anyPdf = std::any_of(files.begin(), files.end(), [](const FileEntry& f) {
            return QFileInfo(f.path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) ==
                   0;
        });
        if (threads < 0 || !anyPdf)
            return;
        qrvn::platform::HelperReserve::instance().launch(
            threads > 0 ? threads : QThread::idealThreadCount(),
            qrvn::platform::WorkerLimits::forMemoryBudget(
                budgetMiB > 0 ? budgetMiB << 20 : qrvn::defaultMemoryBudget()));
    }
    ~ReservedHelpers() { qrvn::platform::HelperReserve::instance().release(); }
    ReservedHelpers(const ReservedHelpers&) = delete;
    ReservedHelpers& operator=(const ReservedHelpers&) = delete;
};

// Adds the job's files and folders to the list as the window's drop and folder import
// would, then types the job's page ranges into the rows. Returns the lines the additions
// put in front of the log, newest first.
QStringList addToList(qrvn::ControlModel& controls, qrvn::ConversionList& list,
                      const std::vector<FileEntry>& files, const std::vector<FolderEntry>& folders)
{
    qrvn::ScriptedPasswordPrompt prompt;
    FolderAnswer answer;
    qrvn::FileImport import(controls, list, prompt, answer);
    QStringList lines;
    QObject::connect(&import, &qrvn::FileImport::finished,
                     [&lines](const QString& line) { lines.prepend(line); });
    const auto wait = [&import](bool started) {
        if (!started)
            return;
        QEventLoop loop;
        QObject::connect(&import, &qrvn::FileImport::finished, &loop, &QEventLoop::quit);
        loop.exec();
    };

    QStringList bases;
    QHash<QString, QStringList> dropped;  // base -> paths
    QHash<QString, QStringList> ranges;   // path -> ranges to type, in turn
    for (const FileEntry& entry : files) {
        if (!dropped.contains(entry.base))
            bases << entry.base;
        dropped[entry.base] << entry.path;
        if (!entry.passwords.isEmpty())
            prompt.setAnswers(entry.path, entry.passwords);
        ranges[entry.path] << entry.range;
    }
    // Files listed by themselves come first.
    std::stable_partition(bases.begin(), bases.end(),
                          [](const QString& base) { return base == qrvn::JobTable::NoBaseFolder; });
    for (const QString& base : bases)
        wait(import.dropFiles(dropped.value(base), base));
    for (const FolderEntry& folder : folders) {
        answer.yes = folder.subfolders;
        wait(import.loadfolders(folder.path, folder.filter));
    }

    for (int row = 0; row < list.rowCount(); ++row) {
        QStringList& typed = ranges[QFileInfo(list.filePath(row)).absoluteFilePath()];
        if (typed.isEmpty())
            continue;
        const QString range = typed.takeFirst();
        if (!range.isEmpty())
            list.editCell(row, qrvn::ConversionList::PageRange, range);
    }
    return lines;
}

// Each line of a settings message as "message: " + the line; nothing for "".
void printMessage(const QString& text)
{
    if (text.isEmpty())
        return;
    for (const QString& line : text.split(QLatin1Char('\n')))
        std::printf("message: %s\n", qPrintable(line));
}

// The settings side of a job: the Preferences page's behaviour, the optional preferences
// folder and the profiles. Built once the controls exist, before the job sets them.
class DriverSettings
{
public:
    DriverSettings(const QJsonObject& job, qrvn::ControlModel& controls)
        : m_controls(controls), m_behaviour(controls),
          m_credentials(QStringLiteral("qrvn-run keeps no passwords")),
          m_followUps{[&controls] { qrvn::changefilenamebasedonimageformat(controls); },
                      [&controls] { qrvn::checkcolorformat(controls); },
                      [&controls] { qrvn::mergecheckext(controls); },
                      [this] { m_behaviour.followFields(); }}
    {
        const QString folder = absolutePath(job, "settings");
        m_profile = absolutePath(job, "profile");
        m_saveProfile = absolutePath(job, "save_profile");
        const QJsonValue restore = job.value(QStringLiteral("restore"));
        if (!restore.isUndefined() && !restore.isBool())
            fail(QStringLiteral("\"restore\" takes true or false"));
        if (restore.toBool() && folder.isEmpty())
            fail(QStringLiteral("\"restore\" needs \"settings\""));
        if (!folder.isEmpty()) {
            m_preferences = std::make_unique<qrvn::platform::PreferencesFile>(folder);
            m_store = std::make_unique<qrvn::SettingsStore>(controls, *m_preferences, m_credentials,
                                                            m_followUps);
        }
        if (restore.toBool())
            printMessage(m_store->loadsettings(qrvn::SettingsStore::installedFontFamilies()));
        if (!m_profile.isEmpty())
            printMessage(qrvn::SettingsProfile(controls, m_followUps).load(m_profile).message);
    }

    // Once the job's controls and files are set: writes "save_profile" and makes every
    // Start save the settings first (typed fields followed).
    void bind(qrvn::ConversionController& controller)
    {
        if (!m_saveProfile.isEmpty())
            printMessage(
                qrvn::SettingsProfile(m_controls, m_followUps).save(m_saveProfile).message);
        controller.setBeforeStart([this] {
            if (m_store)
                printMessage(m_store->savesettings());
            else
                m_behaviour.followFields();
        });
    }

private:
    static QString absolutePath(const QJsonObject& job, const char* key)
    {
        const QJsonValue value = job.value(QLatin1String(key));
        if (value.isUndefined())
            return QString();
        if (!value.isString() || !QDir::isAbsolutePath(value.toString()))
            fail(QStringLiteral("\"%1\" takes an absolute path").arg(QLatin1String(key)));
        return value.toString();
    }

    qrvn::ControlModel& m_controls;
    qrvn::PreferencesBehaviour m_behaviour;
    qrvn::platform::UnavailableCredentialStore m_credentials;
    qrvn::SettingsFollowUps m_followUps;
    std::unique_ptr<qrvn::platform::PreferencesFile> m_preferences;
    std::unique_ptr<qrvn::SettingsStore> m_store;
    QString m_profile;
    QString m_saveProfile;
};

}  // namespace

int main(int argc, char** argv)
{
    qrvn::platform::setLibraryThreadLimit();
    qrvn::platform::keepPageBuffers();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));

    // Options, each with its value, come before the job file.
    QStringList args = QCoreApplication::arguments();
    int threads = 0;
    qint64 budgetMiB = 0;
    while (args.size() >= 4 && args.at(1).startsWith(QLatin1String("--"))) {
        const QString option = args.at(1);
        bool ok = false;
        if (option == QLatin1String("--threads")) {
            threads = args.at(2).toInt(&ok);
            if (!ok || threads < 1)
                fail(QStringLiteral("--threads takes a whole number from 1 up"));
        } else if (option == QLatin1String("--memory-budget")) {
            budgetMiB = args.at(2).toLongLong(&ok);
            if (!ok || budgetMiB < 1 || budgetMiB > (qint64(1) << 40))
                fail(QStringLiteral("--memory-budget takes a whole number of MiB from 1 up"));
        } else {
            fail(QStringLiteral("unknown option %1").arg(option));
        }
        args.remove(1, 2);
    }
    if (args.size() != 2)
        fail(QStringLiteral("usage: qrvn-run [--threads N] [--memory-budget MiB] JOB.json"));
    QFile jobFile(args.at(1));
    if (!jobFile.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(args.at(1), jobFile.errorString()));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(jobFile.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        fail(QStringLiteral("%1 is not valid JSON: %2 at offset %3")
                 .arg(args.at(1), parseError.errorString())
                 .arg(parseError.offset));
    if (!doc.isObject())
        fail(QStringLiteral("%1 is not a JSON object").arg(args.at(1)));
    const QJsonObject job = doc.object();
    // Other pages' jobs name themselves; a job without "job" is a conversion.
    const QJsonValue kind = job.value(QStringLiteral("job"));
    if (kind == QJsonValue(QStringLiteral("rename")))
        return runRenameJob(job, setControl, [](const QString& reason) { fail(reason); });
    const bool listJob = kind == QJsonValue(QStringLiteral("automator")) ||
                         kind == QJsonValue(QStringLiteral("audit"));
    if (!kind.isUndefined() && !listJob)
        return runToolJob(job, setControl);
    refuseUnknownKeys(
        job,
        {QStringLiteral("controls"), QStringLiteral("files"), QStringLiteral("folders"),
         QStringLiteral("stop_before_row"), QStringLiteral("settings"), QStringLiteral("restore"),
         QStringLiteral("profile"), QStringLiteral("save_profile"), QStringLiteral("job"),
         QStringLiteral("seconds"), QStringLiteral("report"), QStringLiteral("driver")},
        QString());
    const QJsonValue controlValues = job.value(QStringLiteral("controls"));
    if (!controlValues.isUndefined() && !controlValues.isObject())
        fail(QStringLiteral("\"controls\" takes an object"));
    const QJsonValue fileValues = job.value(QStringLiteral("files"));
    if (!fileValues.isUndefined() && !fileValues.isArray())
        fail(QStringLiteral("\"files\" takes an array"));
    const QJsonValue folderValues = job.value(QStringLiteral("folders"));
    if (!folderValues.isUndefined() && !folderValues.isArray())
        fail(QStringLiteral("\"folders\" takes an array"));
    const QJsonValue driverValue = job.value(QStringLiteral("driver"));
    const bool alternative = driverValue == QJsonValue(QStringLiteral("alternative"));
    if (!driverValue.isUndefined() && !alternative &&
        driverValue != QJsonValue(QStringLiteral("live")))
        fail(QStringLiteral("\"driver\" takes \"live\" or \"alternative\""));
    // The automator reads "driver" itself (ListJobs.h); the audit has no other driver.
    if (!driverValue.isUndefined() && kind == QJsonValue(QStringLiteral("audit")))
        fail(QStringLiteral("\"driver\" is for conversion, \"merge\" and \"automator\" jobs"));
    const QJsonValue stopValue = job.value(QStringLiteral("stop_before_row"));
    const qint64 stopBeforeRow = stopValue.toInteger(0);
    if (!stopValue.isUndefined() && stopBeforeRow < 1)
        fail(QStringLiteral("\"stop_before_row\" takes a whole number from 1 up"));
    std::vector<FileEntry> files;
    for (const QJsonValue& entry : fileValues.toArray())
        files.push_back(readFileEntry(entry, qsizetype(files.size()) + 1));
    std::vector<FolderEntry> folders;
    for (const QJsonValue& entry : folderValues.toArray())
        folders.push_back(readFolderEntry(entry, qsizetype(folders.size()) + 1));

    std::unique_ptr<qrvn::ControlModel> controls(qrvn::ControlModel::createMainWindow());
    DriverSettings settings(job, *controls);
    const QJsonObject values = controlValues.toObject();
    // The caption colour may also be named by its settings keys.
    const QHash<QString, QString> aliases{
        {QStringLiteral("textred"), QStringLiteral("mtextred")},
        {QStringLiteral("textgreen"), QStringLiteral("mtextgreen")},
        {QStringLiteral("textblue"), QStringLiteral("mtextblue")}};
    for (auto it = values.begin(); it != values.end(); ++it)
        setControl(*controls, aliases.value(it.key(), it.key()), it.value());
    qrvn::ConversionList list(*controls);
    // A conversion of PDF files launches its helpers while the list is counted.
    const ReservedHelpers reserved(job.contains(QStringLiteral("job")) ? -1 : threads, budgetMiB,
                                   files);
    for (const QString& line : addToList(*controls, list, files, folders))
        std::printf("%s\n", qPrintable(line));
    if (job.contains(QStringLiteral("job")))
        return runListJob(job.value(QStringLiteral("job")).toString(), job, *controls, list,
                          threads, budgetMiB << 20);

    qrvn::ConversionController controller(*controls);
    controller.setPdfJob(alternative ? &qrvn::processallpdf1 : &qrvn::processallpdf);
    if (alternative)
        controller.setConversionProfile(qrvn::ConversionProfile::alternative());
    if (threads > 0)
        controller.setThreadCount(threads);
    if (budgetMiB > 0)
        controller.setMemoryBudget(budgetMiB << 20);
    controller.setWatermark(qrvn::WatermarkStore::load());
    settings.bind(controller);
    if (stopBeforeRow > 0) {
        qrvn::JobStatus* status = &controller.status();
        controller.setRowStartObserver([status, stopBeforeRow](qint64 row) {
            if (row + 1 == stopBeforeRow)
                status->setPleasestop(true);
        });
    }
    QObject::connect(&controller, &qrvn::ConversionController::messageBox,
                     [](const QString& text, const QString&) {
                         std::printf("message: %s\n", qPrintable(text));
                     });
    QObject::connect(&controller, &qrvn::ConversionController::runEnded, &app, [&] {
        std::fputs(controls->text(QStringLiteral("statustext")).text().toUtf8().constData(),
                   stdout);
        QCoreApplication::quit();
    });
    controller.dostart();
    if (!controller.runActive())
        return 0;
    return app.exec();
}
