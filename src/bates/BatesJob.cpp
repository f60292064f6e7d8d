/*
 * Numbers the listed PDFs one after another. batesprocessall walks the job table and hands each
 * existing file to stampFile, passing one page counter and one set of output claims by reference,
 * so numbers and file names carry over from file to file. stampFile builds the whole copy in
 * memory and writes it only after the last page, which is why a stop or an early return leaves no
 * partial output.
 */
#include "bates/BatesJob.h"

#include "inputlist/OutputClaims.h"
#include "jobs/JobStatus.h"
#include "pdf/pages/BatesPDFPage.h"
#include "platform/pdf/QpdfDocument.h"
#include "platform/system/FileDates.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace qrvn {

using platform::QpdfDocument;
using platform::QpdfError;

void restoreBatesProducer(QpdfDocument& stamped, const QpdfDocument& source)
{
    stamped.setInfoText(QStringLiteral("Producer"), source.infoText(QStringLiteral("Producer")));
}

QString batesOutputVersion(const QpdfDocument& source)
{
    // The third part is an extension level, not a PDF version of its own; stampFile splits it off
    // again before writing.
    const QString version = source.version();
    return version == QLatin1String("1.7") ? QStringLiteral("1.7.8") : version;
}

namespace {

// Handles one row. Each failure adds its own line and returns, so the caller simply goes on to the
// next file.
void stampFile(const BatesSnapshot& snapshot, const JobTable& table, qint64 row, qint64& counter,
               OutputClaims& claims, JobStatus& status)
{
    const QString path = table.cell(row, BatesPath);
    const QString name = QFileInfo(path).fileName();
    const QString target = claims.unclaimed(QDir(snapshot.mbsavein).filePath(name));
    // Checked before the source is opened, so a skipped file costs no loading and leaves the
    // counter where it was.
    if (claims.isInput(target)) {
        status.addLine(QStringLiteral("Skipping ") + name +
                       QStringLiteral(" as its numbered copy would replace a listed file."));
        return;
    }
    QString message;
    std::unique_ptr<QpdfDocument> source =
        QpdfDocument::open(path, table.cell(row, BatesPassword), nullptr, &message);
    if (!source) {
        status.addLine(QStringLiteral("Unable to Open ") + name + QStringLiteral(": ") + message);
        return;
    }
    std::unique_ptr<QpdfDocument> stamped = QpdfDocument::create();
    BatesPDFPage page;
    page.corner = batesCornerOf(snapshot.mbalignment);
    page.fontname = snapshot.mbfonttype;
    page.fontsize = snapshot.mbfontsize;
    page.fontcolor = snapshot.mbfontcolor;
    // A raw pointer, as is encryptionFrom below: `source` must stay alive until write() has
    // returned.
    page.document = source.get();
    page.manipulation = snapshot.mbpagemanipulation;
    const int count = source->pageCount();
    for (int index = 0; index < count; ++index) {
        // A stop drops the copy in work: no file is numbered in part.
        if (status.pleasestop())
            return;
        page.pageIndex = index;
        // The text is built from the counter before it moves, so the first page of the job gets
        // mbstartingno itself.
        page.text1 = snapshot.batesText(counter);
        // Only manipulations 1 and 2 make room for the text; the height needed depends on the font
        // and its size.
        page.pad = page.manipulation == 1 || page.manipulation == 2
                       ? BatesPDFPage::padHeight(page.fontname, page.fontsize)
                       : 0;
        const PageResult result = page.appendTo(*stamped);
        if (!result.ok()) {
            status.addLine(QStringLiteral("Unable to Number Page %1 of ").arg(index + 1) + name +
                           QStringLiteral(": ") + result.error);
            continue;
        }
        // Reached only for a page that was appended. If page 1 takes 7 and page 2 fails, page 3
        // takes 8, so the numbers have no gap.
        ++counter;
    }
    restoreBatesProducer(*stamped, *source);
    platform::QpdfWriteOptions options;
    options.encryptionFrom = source.get();
    // A copy is only worth keeping if its pages read back as the source's did.
    options.verifyPages = true;
    // "1.7.8" becomes version "1.7" with extension level 8; "1.4" stays "1.4" with level 0.
    const QStringList version = batesOutputVersion(*source).split(QLatin1Char('.'));
    options.forceVersion = version.mid(0, 2).join(QLatin1Char('.'));
    options.extensionLevel = version.size() > 2 ? version.at(2).toInt() : 0;
    if (stamped->write(target, options) != QpdfError::None) {
        status.addLine(QStringLiteral("Unable to Save ") + QFileInfo(target).fileName() +
                       QStringLiteral(": ") + stamped->errorString());
        return;
    }
    // Claimed only once the write has succeeded, so a failed copy does not use up its name for a
    // later file of the same name.
    claims.claim(target);
    // Where the file system keeps a settable creation date, the copy takes its source's.
    platform::FileDates::setCreated(target, platform::FileDates::read(path).created);
}

}  // namespace

void batesprocessall(const BatesSnapshot& snapshot, const JobTable& table, JobStatus& status)
{
    std::optional<OutputClaims> claimed =
        claimOutputs(snapshot.mbsavein, QStringLiteral("Please Select the Save In Folder"), table,
                     BatesPath, status);
    // No claims means the save-in folder could not be used, so no row is started.
    if (!claimed)
        return;
    OutputClaims& claims = *claimed;
    qint64 counter = snapshot.mbstartingno;
    // llistcount() is used as the index of the last row, hence `<=`.
    for (qint64 row = 0; row <= table.llistcount() && !status.pleasestop(); ++row) {
        status.setNowvalue(row + 1);
        const QString path = table.cell(row, BatesPath);
        status.addLine(QStringLiteral("Now Adding Bates Numbering to ") +
                       QFileInfo(path).fileName());
        // Tested after the row's line is added, so a missing file is still reported as started.
        if (QFileInfo(path).isFile())
            stampFile(snapshot, table, row, counter, claims, status);
    }
}

}  // namespace qrvn
