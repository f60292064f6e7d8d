#include "engine/outputs/MultipageTiffOutput.h"

#include "engine/run/ConversionContext.h"
#include "engine/outputs/KeepDates.h"
#include "engine/outputs/MetadataWriter.h"
#include "engine/outputs/PageWriter.h"
#include "engine/outputs/Rgb48Rewrite.h"

#include <QDir>
#include <QFileInfo>

namespace qrvn {

namespace {

bool perInputMode(const RunContext& run)
{
    return run.snapshot.outputMode == OutputMode::OneFileOneMultipageTiff;
}

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

QString MultipageTiffOutput::path() const
{
    return isOpen() ? m_writer.targetPath() : QString();
}

void MultipageTiffOutput::addPage(const RunContext& run, InputState& input, const PageState& page,
                                  const RunState& state)
{
    const ConversionSnapshot& snap = run.snapshot;
    const bool perInput = perInputMode(run);
    const QString target =
        QFileInfo(QDir(page.outputFolder).filePath(page.outputName)).absoluteFilePath();
    if (isOpen() && (target != m_writer.targetPath() || (perInput && m_openedBy.row != input.row)))
        finish(run, state);

    // The copyright rule: the run's setting as typed, else the source's own.
    if (isBlank(input.ocopyright))
        input.ocopyright = QStringLiteral(" ");
    const qint64 dpi = snap.mdotperinch.forPage(page.dpi);
    platform::TiffPageOptions options = tiffPageOptions(run, input.fileName, page.image, dpi);
    if (!isBlank(snap.mcopyrighttag))
        options.copyright = snap.mcopyrighttag;
    else if (!isBlank(input.ocopyright))
        options.copyright = input.ocopyright;

    // An empty page would make the platform writer drop the whole file.
    if (page.image.isNull() || page.image.width() < 1 || page.image.height() < 1) {
        run.status.addLine(
            notAddedToMultipageLine(input.fileName, QStringLiteral("the page is empty")));
        return;
    }
    const OutputSource source = outputSourceOf(input);
    if (!isOpen() && !open(run, page, dpi, source))
        return;
    if (!m_writer.appendPage(page.image, options)) {
        run.status.addLine(unableToSaveLine(m_name, m_writer.errorString()));
        return;
    }
    m_lastDpi = dpi;
    m_lastSource = source;

    if (perInput && page.position == page.listedCount)
        finishPerInputFile(run);
    else
        run.status.addLine(addedToMultipageLine(input.fileName));
}

void MultipageTiffOutput::finishInput(const RunContext& run, qint64 row, const RunState& state)
{
    if (isOpen() && perInputMode(run) && m_openedBy.row == row)
        finish(run, state);
}

void MultipageTiffOutput::finishRun(const RunContext& run, const RunState& state)
{
    if (isOpen())
        finish(run, state);
}

bool MultipageTiffOutput::open(const RunContext& run, const PageState& page, qint64 dpi,
                               const OutputSource& source)
{
    if (!m_writer.open(QDir(page.outputFolder).filePath(page.outputName), true)) {
        run.status.addLine(unableToSaveLine(page.outputName, m_writer.errorString()));
        return false;
    }
    m_folder = page.outputFolder;
    m_name = page.outputName;
    m_fileDpi = dpi;
    m_openedBy = source;
    return true;
}

void MultipageTiffOutput::finish(const RunContext& run, const RunState& state)
{
    if (perInputMode(run))
        finishPerInputFile(run);
    else
        finishMergedFile(run, state);
}

void MultipageTiffOutput::finishPerInputFile(const RunContext& run)
{
    const ConversionSnapshot& snap = run.snapshot;
    if (!m_writer.close()) {
        run.status.addLine(unableToSaveLine(m_name, m_writer.errorString()));
        return;
    }
    const QString path = QDir(m_folder).filePath(m_name);
    metadataStep(run, m_lastSource, m_folder, m_name, QStringLiteral("tif"), m_lastDpi);
    if (snap.mcolordepth48 && !rgb48Step(run, m_folder, m_name))
        return;
    // Last: every step before it gives the file a new modification date.
    if (keepsDates(run))
        keepSourceDates(path, m_lastSource.created, m_lastSource.modified);
    if (QFileInfo::exists(path))
        run.status.addLine(savedLine(m_name));
}

void MultipageTiffOutput::finishMergedFile(const RunContext& run, const RunState& state)
{
    const ConversionSnapshot& snap = run.snapshot;
    if (!m_writer.close()) {
        run.status.addLine(unableToSaveLine(m_name, m_writer.errorString()));
        return;
    }
    const QString path = QDir(m_folder).filePath(m_name);
    if (snap.mcolordepth48 && !rgb48Step(run, m_folder, m_name))
        return;
    if (QFileInfo::exists(path))
        run.status.addLine(savedLine(m_name));
    // The merged file always gets the job-wide texts (row -1), never the source's tags.
    // Its metadata lands on the first page, so the copyright is that page's source's.
    if (roomForMetadata(run, m_folder, m_name))
        updatenotesnew(run, m_openedBy.ocopyright, m_name, m_folder, -1, QStringLiteral("tif"),
                       m_fileDpi);
    if (keepsDates(run)) {
        // The first input's dates; when the first row did not load, those of the input
        // whose page opened the file.
        const bool first = state.haveFirstDates;
        keepSourceDates(path, first ? state.firstCreated : m_openedBy.created,
                        first ? state.firstModified : m_openedBy.modified);
    }
}

} // namespace qrvn
