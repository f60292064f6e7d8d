#include "engine/stages/PageStages.h"

#include "engine/context/OutputModeHelpers.h"
#include "engine/context/PageWriterKind.h"
#include "engine/stages/NamePattern.h"
#include "engine/stages/OutputPathKeys.h"
#include "inputlist/PageRange.h"

#include <QDir>
#include <QFileInfo>

namespace qrvn {

namespace {

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

const QSet<QString>& inputPathKeys(const JobTable& table, RunState& state)
{
    if (!state.inputPathsKnown) {
        state.inputPathKeys = inputPathKeysOf(table);
        state.inputPathsKnown = true;
    }
    return state.inputPathKeys;
}

bool isInside(const QString& path, const QString& root)
{
    const QString cleanPath = cleanAbsolute(path);
    const QString cleanRoot = cleanAbsolute(root);
    if (cleanPath == cleanRoot)
        return true;
    const QString prefix =
        cleanRoot.endsWith(QLatin1Char('/')) ? cleanRoot : cleanRoot + QLatin1Char('/');
    return cleanPath.startsWith(prefix);
}

// Creates the folder with its missing parents. A failure is logged and left to the
// writer, which then finds no folder to write into.
void ensureFolder(const QString& path, JobStatus& status)
{
    if (QFileInfo(path).isDir() || QDir().mkpath(path))
        return;
    status.addLine(QStringLiteral("Unable to Create Folder ") + path);
}

// The save-in folder, or with "Keep Tree Structure" the input's folder moved from its base
// folder to the save-in folder. A kept folder that would lie outside the save-in folder
// (the input is not under its base folder, or ".." in the path) falls back to the save-in
// folder.
QString outputFolderOf(const RunContext& run, const InputState& input)
{
    const ConversionSnapshot& snap = run.snapshot;
    const QString baseFolder = run.table.cell(input.row, JobTable::BaseFolder);
    if (!snap.mkeeptree ||
        baseFolder.trimmed().compare(JobTable::NoBaseFolder, Qt::CaseInsensitive) == 0)
        return snap.msavein;

    QString kept = input.folderPath;
    const qsizetype at = kept.indexOf(baseFolder, 0, Qt::CaseInsensitive);
    if (at >= 0)
        kept.replace(at, baseFolder.size(), snap.msavein);
    const qsizetype doubled = kept.indexOf(QLatin1String("//"));
    if (doubled >= 0)
        kept.replace(doubled, 2, QStringLiteral("/"));

    if (!isInside(kept, snap.msavein)) {
        run.status.addLine(QStringLiteral("The folder ") + kept +
                           QStringLiteral(" is outside the save-in folder; the output goes to ") +
                           snap.msavein);
        return snap.msavein;
    }
    ensureFolder(kept, run.status);
    return kept;
}

QString customFormatExtension(PageFormat format)
{
    switch (format) {
    case PageFormat::Jpeg:
        return QStringLiteral(".JPG");
    case PageFormat::Png:
        return QStringLiteral(".PNG");
    case PageFormat::Tiff:
        return QStringLiteral(".TIF");
    case PageFormat::Unlisted:
        break;
    }
    return QString();
}

// The "Extract to Multiple ..." modes, whose outputs may go into a folder of their input's own.
bool extractsToMultipleFiles(OutputMode mode)
{
    switch (mode) {
    case OutputMode::SinglePageTiff:
    case OutputMode::SinglePagePdf:
    case OutputMode::SinglePageJpeg:
    case OutputMode::SinglePagePng:
    case OutputMode::CustomPageFormat:
    case OutputMode::TextFiles:
    case OutputMode::SinglePageHeic:
        return true;
    default:
        return false;
    }
}

}  // namespace

void nameOutput(const RunContext& run, const InputState& input, PageState& page, RunState& state)
{
    const ConversionSnapshot& snap = run.snapshot;
    const OutputMode mode = snap.outputMode;
    const bool merge = mode == OutputMode::MergeMultipageTiff;
    const bool perInputFile =
        mode == OutputMode::OneFileOneMultipageTiff || mode == OutputMode::TextFiles;

    const QString baseName = baseNameOf(input.fileName);

    page.multipagetiff = false;
    switch (mode) {
    case OutputMode::SinglePageJpeg:
        page.extension = QStringLiteral(".JPG");
        break;
    case OutputMode::SinglePagePng:
        page.extension = QStringLiteral(".PNG");
        break;
    case OutputMode::SinglePageHeic:
        page.extension = QStringLiteral(".HEIC");
        break;
    case OutputMode::SinglePageTiff:
        page.extension = QStringLiteral(".TIF");
        break;
    case OutputMode::CustomPageFormat:
        page.extension =
            customFormatExtension(page.ispdfcolor ? snap.colourPageFormat : snap.bwPageFormat);
        break;
    case OutputMode::TextFiles:
        page.extension = QStringLiteral(".TXT");
        break;
    default:
        // The multipage modes, and any mode without a page writer of its own.
        page.extension = QStringLiteral(".TIF");
        page.multipagetiff = true;
        break;
    }
    state.multipagetiff = page.multipagetiff;

    QString folder = outputFolderOf(run, input);
    if (snap.monefileonefolder && extractsToMultipleFiles(mode)) {
        ensureFolder(folder, run.status);
        const QString own = QDir(folder).filePath(safePathComponent(baseName));
        if (!QFileInfo::exists(own))
            ensureFolder(own, run.status);
        folder = own;
    }
    page.outputFolder = folder;

    // No output replaces an input of the run: such a name gets "_new" until it is free.
    const QSet<QString>& inputs = inputPathKeys(run.table, state);
    if (merge) {
        const QString prefix = state.collision ? QStringLiteral("n_") : QString();
        // An empty field names the file "Combine.tif"; any other is made safe first.
        const QString& typed = snap.mmultitiffilename;
        QString name =
            snap.musefirstname
                ? safePathComponent(changeext(prefix + run.table.cell(0, JobTable::FileName), mode))
                : prefix + mergedTiffName(typed.isEmpty() ? typed : safePathComponent(typed));
        while (replacesInput(folder, name, inputs))
            name = withNewSuffix(name);
        page.outputName = name;
    } else {
        const bool onePage = pageCountCell(run.table.cell(input.row, JobTable::PageCount)) <= 1;
        const QString stem =
            perInputFile || onePage
                ? baseName
                : expandNamePattern(snap.msinglenameformat, baseName, page.pageNumber,
                                    page.position, snap.mzeropadding);
        QString suffix;
        QString name = safePathComponent(stem + page.extension);
        while (replacesInput(folder, name, inputs)) {
            suffix += QStringLiteral("_new");
            name = safePathComponent(stem + suffix + page.extension);
        }
        page.outputName = name;
    }
    page.writer = pageWriterFor(page.multipagetiff, page.outputName);

    if (merge)
        page.ordinal = state.outputOrdinal + 1;
    else if (perInputFile)
        page.ordinal = state.ordinalRow == input.row ? state.outputOrdinal + 1 : 1;
    else
        page.ordinal = 1;
    state.outputOrdinal = page.ordinal;
    state.ordinalRow = input.row;
}

}  // namespace qrvn
