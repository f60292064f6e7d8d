/*
 * Gathers pages into one open TIFF and runs the post-write steps once that file is closed. addPage
 * opens the file when none is open, appends to it, and finishes it when the target path changes
 * or, with one file per input, when the row changes or the last listed page comes. finishInput and
 * finishRun close what is still open after that. Opening and appending copy the source and
 * resolution into members, because the finishing steps run when the page, and perhaps its input,
 * is gone.
 */
#include "engine/outputs/MultipageTiffOutput.h"

#include "engine/context/ConversionContext.h"
#include "engine/outputs/KeepDates.h"
#include "engine/outputs/MetadataWriter.h"
#include "engine/outputs/PageWriter.h"
#include "engine/outputs/Rgb48Rewrite.h"
#include "inputlist/PageRange.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qrvn {

namespace {

bool perInputMode(const RunContext& run)
{
    // Every other output mode is handled as the merged file.
    return run.snapshot.outputMode == OutputMode::OneFileOneMultipageTiff;
}

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

}  // namespace

QString MultipageTiffOutput::path() const
{
    // m_target keeps its old value after a file is closed, so the open flag decides.
    return isOpen() ? m_target : QString();
}

void MultipageTiffOutput::addPage(const RunContext& run, InputState& input, const PageState& page,
                                  const RunState& state)
{
    const ConversionSnapshot& snap = run.snapshot;
    const bool perInput = perInputMode(run);
    // Made absolute because m_target holds the absolute path reported by the writer.
    const QString target =
        QFileInfo(QDir(page.outputFolder).filePath(page.outputName)).absoluteFilePath();
    // The row matters when two inputs share an output name. With rows 3 and 4 both naming a.tif,
    // the per-input mode finishes row 3's file before row 4 opens its own; the merged mode goes on
    // in the same file.
    if (isOpen() && (target != m_target || (perInput && m_openedBy.row != input.row)))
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

    // An empty page is refused here, with a reason the user can read.
    if (page.image.isNull() || page.image.width() < 1 || page.image.height() < 1) {
        // When this is the input's last listed page the file is not finished here; finishInput
        // does that.
        run.status.addLine(
            notAddedToMultipageLine(input.fileName, QStringLiteral("the page is empty")));
        return;
    }
    const OutputSource source = outputSourceOf(input);
    // open() has logged its own failure. No file is in work then, so the next page tries to open
    // one again.
    if (!isOpen() && !open(run, input, page, options, dpi, source))
        return;
    // Once m_lost is set the writer is not called again for this file, and each later page is
    // refused with the stored reason.
    if (!m_lost.isEmpty() || !m_writer.appendPage(page.image, options).ok()) {
        // The writer keeps the file without the page, unless it had to drop the file.
        if (m_lost.isEmpty() && !m_writer.isOpen())
            m_lost = m_writer.errorString();
        run.status.addLine(notAddedToMultipageLine(
            input.fileName, m_lost.isEmpty() ? m_writer.errorString() : m_lost));
        run.status.appendErrorOnce(errorListEntry(input));
        ++m_missing;
        // A last page that fails must still finish the file, or the pages before it would wait for
        // finishInput.
        if (perInput && page.position == page.listedCount)
            finishPerInputFile(run);
        return;
    }
    // Only reached by pages that were added; finishPerInputFile takes its metadata, resolution and
    // dates from these two.
    m_lastDpi = dpi;
    m_lastSource = source;

    // For the last listed page the closing line of the file takes the place of the "Added" line.
    if (perInput && page.position == page.listedCount)
        finishPerInputFile(run);
    else
        run.status.addLine(addedToMultipageLine(input.fileName));
}

void MultipageTiffOutput::finishInput(const RunContext& run, qint64 row, const RunState& state)
{
    // The row test leaves alone a file that another input opened.
    if (isOpen() && perInputMode(run) && m_openedBy.row == row)
        finish(run, state);
}

void MultipageTiffOutput::finishRun(const RunContext& run, const RunState& state)
{
    if (isOpen())
        finish(run, state);
}

qint64 MultipageTiffOutput::expectedBytes(const RunContext& run, const InputState& input,
                                          const PageState& page,
                                          const platform::TiffPageOptions& options)
{
    // Only uncompressed pages have a size known before they are coded.
    if (options.compression != 1)
        return 0;
    // Counts this page too: page 3 of 10 gives 10 - 3 + 1 = 8.
    qint64 pages = page.listedCount - page.position + 1;
    if (!perInputMode(run)) {
        // The merged file also takes the rows after this one, up to and including llistcount. A
        // negative page count adds nothing.
        for (qint64 r = input.row + 1; r <= run.table.llistcount(); ++r)
            pages += std::max<qint64>(0, pageCountCell(run.table.cell(r, JobTable::PageCount)));
    }
    // Three bytes a pixel, taking every page to be as large as this one: 2480 x 3508 pixels and 8
    // pages give 208796160. The first factor is widened so that the product is computed in 64
    // bits.
    return qint64(page.image.width()) * page.image.height() * 3 * std::max<qint64>(1, pages);
}

bool MultipageTiffOutput::open(const RunContext& run, const InputState& input,
                               const PageState& page, const platform::TiffPageOptions& options,
                               qint64 dpi, const OutputSource& source)
{
    if (!m_writer
             .open(QDir(page.outputFolder).filePath(page.outputName), true,
                   expectedBytes(run, input, page, options))
             .ok()) {
        run.status.addLine(unableToSaveLine(page.outputName, m_writer.errorString()));
        return false;
    }
    // Set only after the writer has opened the file, so a failed open leaves isOpen() false. The
    // loss reason and the missing count below belong to one file and start afresh.
    m_open = true;
    m_target = m_writer.targetPath();
    m_lost.clear();
    m_missing = 0;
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

bool MultipageTiffOutput::closeFile(const RunContext& run)
{
    // Cleared before the outcome is known, so that after a failed close the next page opens a new
    // file.
    m_open = false;
    // The writer has already dropped this file, so there is nothing to close and the stored reason
    // is logged.
    if (!m_lost.isEmpty()) {
        run.status.addLine(unableToSaveLine(m_name, m_lost));
        return false;
    }
    if (!m_writer.close().ok()) {
        run.status.addLine(unableToSaveLine(m_name, m_writer.errorString()));
        return false;
    }
    return true;
}

void MultipageTiffOutput::reportSaved(const RunContext& run, const QString& path) const
{
    if (!QFileInfo::exists(path))
        return;
    run.status.addLine(m_missing == 0 ? savedLine(m_name)
                                      : savedWithoutPagesLine(m_name, m_missing));
}

void MultipageTiffOutput::finishPerInputFile(const RunContext& run)
{
    const ConversionSnapshot& snap = run.snapshot;
    if (!closeFile(run))
        return;
    const QString path = QDir(m_folder).filePath(m_name);
    // The row of the last page added supplies the texts, as all pages of this file come from one
    // input.
    metadataStep(run, m_lastSource, m_folder, m_name, QStringLiteral("tif"), m_lastDpi);
    // A failed 48-bit rewrite ends here, before the dates and the closing line.
    if (snap.mcolordepth48 && !rgb48Step(run, m_folder, m_name))
        return;
    // Last: every step before it gives the file a new modification date.
    if (keepsDates(run))
        keepSourceDates(path, m_lastSource.created, m_lastSource.modified);
    reportSaved(run, path);
}

void MultipageTiffOutput::finishMergedFile(const RunContext& run, const RunState& state)
{
    const ConversionSnapshot& snap = run.snapshot;
    if (!closeFile(run))
        return;
    const QString path = QDir(m_folder).filePath(m_name);
    if (snap.mcolordepth48 && !rgb48Step(run, m_folder, m_name))
        return;
    // Logged before the metadata, so a lack of room for them is reported after the saved line and
    // does not stop the dates from being set.
    reportSaved(run, path);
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

}  // namespace qrvn
