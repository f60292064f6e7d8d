/*
 * Writes one finished page to disk by its writer kind and runs the steps that follow. Multipage
 * and text pages are handed to their own writers, which finish them later; every other kind
 * becomes one file here, then gets its metadata, the 48-bit rewrite for TIFF, and the source's
 * dates, in that order. finishInput and closeMergedFile must be called after an input and after
 * the last row, because files that collect several pages are completed there. The TIFF options and
 * log lines are shared with the multipage writer.
 */
#include "engine/outputs/PageWriter.h"

#include "engine/outputs/KeepDates.h"
#include "engine/outputs/MetadataWriter.h"
#include "engine/outputs/MultipageTiffOutput.h"
#include "engine/outputs/OutputSource.h"
#include "engine/outputs/Rgb48Rewrite.h"
#include "engine/outputs/TextFileOutput.h"
#include "engine/stages/PageStages.h"
#include "platform/image/HeicWriter.h"
#include "platform/image/JpegWriter.h"
#include "platform/image/PngWriter.h"
#include "platform/image/TiffWriter.h"
#include "platform/metadata/MetadataTools.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qrvn {

using platform::copyexifInto;

// Goes by pixel format, not by the colours in use: an indexed picture counts as not RGB even with
// a coloured palette, and any format not listed, 32-bit ones with alpha included, counts as RGB.
bool isRgbPicture(const QImage& picture)
{
    switch (picture.format()) {
    case QImage::Format_Invalid:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Alpha8:
        return false;
    default:
        return true;
    }
}

TiffCompression effectiveTiffCompression(const ConversionSnapshot& snapshot,
                                         const QString& sourceName, const QImage& page)
{
    // This overrides the setting: an RGB page from Scan.PNG is stored as LZW whatever was chosen,
    // while a Grayscale8 page from the same file follows the setting.
    if (sourceName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) && isRgbPicture(page))
        return TiffCompression::Lzw;
    return snapshot.mtiffcompression;
}

platform::TiffPageOptions tiffPageOptions(const RunContext& run, const QString& sourceName,
                                          const QImage& page, qint64 dpi)
{
    platform::TiffPageOptions options;
    options.compression =
        tiffCompressionCode(effectiveTiffCompression(run.snapshot, sourceName, page));
    options.jpegQuality = int(run.snapshot.mquality);
    options.dpi = double(dpi);
    options.software = run.env.softwareText;
    return options;
}

QString savedLine(const QString& fileName)
{
    return fileName + QStringLiteral(" has been Saved");
}

QString addedToMultipageLine(const QString& sourceName)
{
    return sourceName + QStringLiteral(" Added to Multipage TIFF");
}

QString savedWithoutPagesLine(const QString& fileName, int missing)
{
    // arg() applies to the literal alone, so a "%1" in the file name stays as it is. Two lost
    // pages of a.tif give "a.tif was Saved Without 2 of Its Pages".
    return fileName + QStringLiteral(" was Saved Without %1 of Its Pages").arg(missing);
}

QString notAddedToMultipageLine(const QString& sourceName, const QString& reason)
{
    return QStringLiteral("Unable to Add ") + sourceName + QStringLiteral(" to Multipage TIFF: ") +
           reason;
}

QString unableToSaveLine(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Unable to Save ") + fileName + QStringLiteral(": ") + reason;
}

namespace {

// One setting for both JPEG and PNG, despite its name.
bool grayscaleOutput(const ConversionSnapshot& snapshot)
{
    return snapshot.jpegColourSpace == JpegColourSpace::Grayscale;
}

// A JPEG file whose source's tags go into it as it is written, when they can be copied in
// process (copyexifInto); `tagsCopied` says whether they were.
platform::ImageWriteResult writeJpegWithTags(const RunContext& run, const InputState& input,
                                             const QImage& image, const QString& path,
                                             const platform::JpegWriteOptions& options,
                                             bool& tagsCopied)
{
    // The JPEG is built in memory so that the tags can be added before any file exists, which
    // saves rewriting the file afterwards.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const platform::ImageWriteResult encoded = platform::JpegWriter::write(image, buffer, options);
    // A page that cannot be encoded ends here, with no file begun.
    if (!encoded.ok())
        return encoded;
    QByteArray bytes = buffer.buffer();
    // Works on the encoded bytes. When it returns false, metadataStep copies the tags into the
    // written file instead.
    tagsCopied = copyexifInto(input.fileName, input.folderPath, bytes, exiftoolFor(run));
    // The result returned from the function passed in tells whether the write succeeded; a short
    // write must return a failure, not `encoded`.
    return platform::writeFileAtomically(path, [&](QIODevice& device) {
        if (device.write(bytes) == bytes.size())
            return encoded;
        // libjpeg's own words, as a write straight into the file gives them.
        return platform::ImageWriteResult::failure(
            platform::ImageWriteResult::Status::WriteFailed,
            QStringLiteral("Output file write error --- out of disk space?"));
    });
}

// Writes one single-page file; false with `error` set when nothing was written.
bool writeSinglePage(const RunContext& run, const InputState& input, const PageState& page,
                     PageWriterKind kind, qint64 dpi, QString& error, bool& tagsCopied)
{
    const ConversionSnapshot& snap = run.snapshot;
    const QString path = QDir(page.outputFolder).filePath(page.outputName);
    platform::ImageWriteResult result;
    switch (kind) {
    case PageWriterKind::Jpeg: {
        platform::JpegWriteOptions options;
        options.quality = int(snap.mquality);
        options.grayscale = grayscaleOutput(snap);
        // JFIF stores the density in 16 bits, so 70000 becomes 65535 and a negative value 0.
        options.dpi = int(std::clamp<qint64>(dpi, 0, 65535));
        // Standard tables, coded as the rows come: optimised ones cost a second pass over the
        // page's coefficients, as long as the rest of the coding, for 9% of the file.
        options.optimizeCoding = false;
        // An empty image goes straight to the plain writer, so no tags are fetched for it.
        result = snap.mincludeexif && !page.image.isNull()
                     ? writeJpegWithTags(run, input, page.image, path, options, tagsCopied)
                     : platform::JpegWriter::write(page.image, path, options);
        break;
    }
    case PageWriterKind::Png: {
        // The resolution reaches a PNG through the metadata step only.
        platform::PngWriteOptions options;
        options.colour = grayscaleOutput(snap) ? platform::PngWriteOptions::Colour::Gray
                                               : platform::PngWriteOptions::Colour::Rgb;
        result = platform::PngWriter::write(page.image, path, options);
        break;
    }
    case PageWriterKind::Heic:
        result = platform::HeicWriter::write(page.image, path);
        break;
    case PageWriterKind::Tiff:
        result = platform::TiffWriter::writeFile(
            path, page.image, tiffPageOptions(run, input.fileName, page.image, dpi));
        break;
    // Multipage and text pages have left writePage before this switch, so only a kind without an
    // image writer gets here.
    default:
        error = QStringLiteral("the output name has no image format");
        return false;
    }
    // Copied on success as well; the caller reads it only when false is returned.
    error = result.message;
    return result.ok();
}

// updatenotesnew compares this word: "heic" selects the exiftool route, the others the XMP
// toolkit.
QString formatWord(PageWriterKind kind)
{
    switch (kind) {
    case PageWriterKind::Jpeg:
        return QStringLiteral("jpg");
    case PageWriterKind::Png:
        return QStringLiteral("png");
    case PageWriterKind::Heic:
        return QStringLiteral("heic");
    default:
        return QStringLiteral("tif");
    }
}

}  // namespace

void writePage(const RunContext& run, InputState& input, PageState& page, RunState& state)
{
    const PageWriterKind kind = page.writer;
    if (kind == PageWriterKind::Multipage) {
        // Created by the first multipage page and kept in the run state, so later pages and inputs
        // reach the same open file.
        if (!state.mergedOutput)
            state.mergedOutput = std::make_shared<MultipageTiffOutput>();
        state.mergedOutput->addPage(run, input, page, state);
        return;
    }
    if (kind == PageWriterKind::Text) {
        writeTextPage(run, input, page);
        return;
    }

    const ConversionSnapshot& snap = run.snapshot;
    const qint64 dpi = snap.mdotperinch.forPage(page.dpi);
    const QString path = QDir(page.outputFolder).filePath(page.outputName);
    QString error;
    // Only the JPEG path can set this; for the other formats metadataStep copies the tags itself.
    bool tagsCopied = false;
    bool written = false;
    // A TIFF page with a band size is written from its PDF in bands, not from one whole image.
    if (kind == PageWriterKind::Tiff && page.bandBytes > 0) {
        const BandedWrite banded = writePdfPageInBands(
            run, input, page, path, tiffPageOptions(run, input.fileName, page.image, dpi), error);
        // A read failure leaves at once, apart from the save failures reported below.
        if (banded == BandedWrite::ReadFailed)
            return;
        written = banded == BandedWrite::Written;
    } else {
        written = writeSinglePage(run, input, page, kind, dpi, error, tagsCopied);
    }
    // The input goes on the error list once, however many of its pages fail, and no later step
    // runs on a file that was not written.
    if (!written) {
        run.status.addLine(unableToSaveLine(page.outputName, error));
        run.status.appendErrorOnce(errorListEntry(input));
        return;
    }

    metadataStep(run, outputSourceOf(input), page.outputFolder, page.outputName, formatWord(kind),
                 dpi, tagsCopied);
    // Comes after the metadata because it rewrites the finished file. When it fails, the dates and
    // the saved line are skipped.
    if (kind == PageWriterKind::Tiff && snap.mcolordepth48 &&
        !rgb48Step(run, page.outputFolder, page.outputName))
        return;
    // Last: every step before it gives the file a new modification date.
    if (keepsDates(run))
        keepSourceDates(path, input.created, input.modified);
    // Looks at the disk again, so the saved line appears only for a file that is there after all
    // the steps.
    if (QFileInfo::exists(path))
        run.status.addLine(savedLine(page.outputName));
}

void finishInput(const RunContext& run, InputState& input, RunState& state)
{
    // Null when no page of the run has gone to the multipage writer so far. The text step below
    // runs for each input either way.
    if (state.mergedOutput)
        state.mergedOutput->finishInput(run, input.row, state);
    finishTextInput(run, input);
}

void closeMergedFile(const RunContext& run, RunState& state)
{
    // Without a multipage page there is nothing to close; otherwise finishRun does nothing unless
    // a file is still open.
    if (state.mergedOutput)
        state.mergedOutput->finishRun(run, state);
}

}  // namespace qrvn
