/*
 * Turns dropped files, chosen files or a whole folder into additions to the conversion list. Each
 * entry point refuses while an addition is running; otherwise it hands ListAddition a function
 * that yields the file pairs, together with the row options. For a folder, that function is what
 * runs the scan in loadrecursive. When the addition has finished, reportAdded writes the outcome
 * to the status text and emits the count line.
 */
#include "inputlist/FileImport.h"

#include "inputlist/InputFileTypes.h"
#include "inputlist/SubFolderQuestion.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace qrvn {

namespace {

// macOS shows such folders as single items, so the folder scan does not enter them.
bool isBundle(const QFileInfo& folder)
{
    const QString suffix = folder.suffix();
    return suffix.compare(QLatin1String("app"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("bundle"), Qt::CaseInsensitive) == 0;
}

// The added slash keeps out siblings that share a prefix: "/a/bc" is not inside "/a/b". A root of
// "/" already ends with one.
bool inside(const QString& canonical, const QString& root)
{
    return canonical == root ||
           canonical.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

}  // namespace

FileImport::FileImport(ControlModel& controls, ConversionList& list, PasswordPrompt& prompt,
                       SubFolderQuestion& question, QObject* parent)
    : QObject(parent), m_controls(controls), m_list(list), m_question(question),
      m_addition(new ListAddition(controls, list, prompt, this))
{
    connect(m_addition, &ListAddition::finished, this, &FileImport::reportAdded);
}

FileImport::~FileImport() = default;

bool FileImport::isloading() const
{
    return m_addition->isRunning();
}

bool FileImport::add(ListAddition::Gather gather, const RowAdder::Options& options, bool folderLine)
{
    if (!m_addition->start(std::move(gather), options))
        return false;
    // Set only once the start has succeeded, so a refused call does not change the wording of the
    // running addition's report.
    m_folderLine = folderLine;
    return true;
}

void FileImport::reportAdded(int n)
{
    QString line = QString::number(n);
    if (!m_folderLine)
        line += QStringLiteral(" Documents and Images added to the list");
    else
        line += n < 2 ? QStringLiteral(" Document added to the list")
                      : QStringLiteral(" Documents added to the list");
    // Newest on top: the files left out, then the count above them.
    QStringList lines;
    for (const QString& name : m_addition->notCounted())
        lines << name + QStringLiteral(" was not added: its pages could not be counted (the "
                                       "reader stopped). Add it again.");
    lines << line;
    m_controls.text(controlname::statustext).prependLines(lines);
    Q_EMIT finished(line);
}

bool FileImport::dropFiles(const QStringList& paths, const QString& baseFolder)
{
    std::vector<FilePair> pairs;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir() && inputfiletypes::isDroppedInput(info.fileName()))
            pairs.push_back({path, info.fileName()});
    }
    // A drop with no usable file starts nothing, so no count of 0 is reported for it.
    if (pairs.empty() || m_addition->isRunning())
        return false;
    RowAdder::Options options;
    options.baseFolder = baseFolder;
    return add([pairs] { return pairs; }, options, false);
}

bool FileImport::loadfiles(const QStringList& paths)
{
    if (m_addition->isRunning())
        return false;
    std::vector<FilePair> pairs;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        pairs.push_back({path, info.fileName()});
        // The folder of the last path is the one remembered; an empty list leaves the earlier one.
        m_thefolder = info.absolutePath();
    }
    return add([pairs] { return pairs; }, {}, false);
}

bool FileImport::loadfolders(const QString& folder, const QString& loadfoldertype)
{
    // Checked before the question, so the user is not asked about an import that cannot start.
    if (m_addition->isRunning())
        return false;
    const QStringList suffixes = inputfiletypes::folderImportSuffixes(loadfoldertype);
    const bool recursive = m_question.askSubFolders();
    const QString root = QFileInfo(folder).absoluteFilePath();
    m_thefolder = root;
    RowAdder::Options options;
    options.baseFolder = QDir::toNativeSeparators(QDir::cleanPath(root));
    options.fromFolderScan = true;
    // Captures copies and not `this`, so the scan uses no state of this object.
    return add([root, recursive, suffixes] { return loadrecursive(root, recursive, suffixes); },
               options, true);
}

std::vector<FilePair> FileImport::loadrecursive(const QString& folder, bool recursive,
                                                const QStringList& suffixes)
{
    std::vector<FilePair> hits;
    // Empty when the folder does not exist, which ends the scan with no files.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return hits;
    QSet<QString> entered{root};
    // Folders are walked by their path as given, and canonical paths serve only for the checks, so
    // the hits keep the path the user chose even when it leads through a link.
    QStringList pending{QFileInfo(folder).absoluteFilePath()};
    while (!pending.isEmpty()) {
        // Taking the folder added last walks the tree depth first without recursive calls.
        QDirIterator it(pending.takeLast(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isDir()) {
                if (!recursive || isBundle(info))
                    continue;
                const QString canonical = info.canonicalFilePath();
                // Canonical paths resolve links: a link that leads out of the root is left out,
                // and one that leads back to a folder already entered cannot make the scan loop or
                // list its files twice.
                if (canonical.isEmpty() || !inside(canonical, root) || entered.contains(canonical))
                    continue;
                entered.insert(canonical);
                pending.append(info.filePath());
            } else if (info.isFile()) {
                // Only the part after the last dot counts: "a.tar.gz" is matched as ".gz".
                const QString extension = QLatin1Char('.') + info.suffix();
                if (suffixes.contains(extension, Qt::CaseInsensitive))
                    hits.push_back({info.filePath(), info.fileName()});
            }
        }
    }
    return hits;
}

}  // namespace qrvn
