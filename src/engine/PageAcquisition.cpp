#include "engine/InputLoader.h"
#include "engine/LargeTiffPage.h"
#include "engine/OutputModes.h"
#include "engine/PageStages.h"
#include "engine/TextRecognition.h"
#include "pdf/PdfPageColour.h"
#include "platform/PdfDocument.h"
#include "platform/TiffReader.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace qrvn {

namespace {

// Recognition of a scanned PDF page works on its own rendering at this resolution:
// text recognition needs far more pixels than a 72 dpi rendering holds.
constexpr double PdfRecognitionDpi = 300.0;

QString unableLine(qint64 page)
{
    return QStringLiteral("Unable to Extract Page ") + QString::number(page);
}

// Readers kept by each thread for the input it last read, so the pages of one input share
// an open file without ever sharing a reader between threads. A file changed on disk is
// opened afresh.
struct FileKey
{
    QString path;
    QDateTime modified;
    qint64 size = -1;

    static FileKey of(const QString& path)
    {
        const QFileInfo info(path);
        return {path, info.lastModified(), info.size()};
    }
    bool operator==(const FileKey& other) const
    {
        return path == other.path && modified == other.modified && size == other.size;
    }
};

struct ThreadReaders
{
    FileKey tiffKey;
    std::unique_ptr<platform::TiffReader> tiff;
    FileKey pdfKey;
    QString pdfPassword;
    std::unique_ptr<platform::PdfDocument> pdf;
};

thread_local ThreadReaders t_readers;

platform::TiffReader* tiffReaderFor(const QString& path)
{
    const FileKey key = FileKey::of(path);
    if (!t_readers.tiff || !(t_readers.tiffKey == key)) {
        auto reader = std::make_unique<platform::TiffReader>();
        t_readers.tiff = reader->open(path) ? std::move(reader) : nullptr;
        t_readers.tiffKey = key;
    }
    return t_readers.tiff.get();
}

const platform::PdfDocument* pdfDocumentFor(const QString& path, const QString& password)
{
    const FileKey key = FileKey::of(path);
    if (!t_readers.pdf || !(t_readers.pdfKey == key) || t_readers.pdfPassword != password) {
        t_readers.pdf = platform::PdfDocument::open(path);
        if (t_readers.pdf && t_readers.pdf->isLocked())
            t_readers.pdf->unlock(password);
        t_readers.pdfKey = key;
        t_readers.pdfPassword = password;
    }
    return t_readers.pdf.get();
}

// Pages that end as fax-coded (bilevel) TIFF lose every gray level anyway: rendering them
// without smoothing is faster and gives crisper black and white.
bool bilevelOutput(const ConversionSnapshot& snapshot)
{
    const bool tiffMode = outputmode::is(snapshot.mimageformat, outputmode::MergeMultipageTiff)
                          || outputmode::is(snapshot.mimageformat, outputmode::OneFileOneMultipageTiff)
                          || outputmode::is(snapshot.mimageformat, outputmode::SinglePageTiff);
    const qint64 code = snapshot.mtiffcompression;
    return tiffMode && (code == 2 || code == 3 || code == 4);
}

bool textMode(const RunContext& run)
{
    return outputmode::is(run.snapshot.mimageformat, outputmode::TextFiles);
}

void recognise(const RunContext& run, PageState& page)
{
    if (!textRecognitionAvailable())
        return;
    run.status.addLine(QStringLiteral("Starting OCR .... "));
    page.text += ocrpage(page.image, int(page.dpi));
}

Acquisition acquireTiffPage(const RunContext& run, const InputState& input, PageState& page)
{
    const bool tiled = input.tiledFlag.compare(QLatin1String("tiled~yes"), Qt::CaseInsensitive) == 0;
    // A tiled TIFF is listed as one page: its first directory.
    const qint64 number = tiled ? 1 : page.pageNumber;
    const QString path = QDir(input.folderPath).filePath(input.fileName);

    std::optional<QImage> picture;
    if (number == 1 && input.imageDirectory == 0) {
        picture = input.image;  // the loader decoded this page already
    } else if (platform::TiffReader* reader = tiffReaderFor(path);
               reader && number >= 1 && number <= reader->directoryCount()
               && reader->setDirectory(int(number - 1))) {
        picture = reader->readImage();
    }
    if (!picture || picture->isNull()) {
        const LargeTiffPage fallback = loadtiff(path, ConversionPageLimit, number);
        if (fallback.result == LargeTiffPage::Result::NoSuchPage) {
            run.status.addLine(unableLine(page.pageNumber));
            return Acquisition::SkipPage;
        }
        if (fallback.result != LargeTiffPage::Result::Ok) {
            run.status.appendError(QLatin1Char('\n') + input.folderPath + QLatin1Char('/')
                                   + input.fileName);
            return Acquisition::EndInput;
        }
        picture = fallback.image;
    }
    page.image = std::move(*picture);
    if (textMode(run))
        recognise(run, page);
    return Acquisition::Ok;
}

Acquisition acquirePdfPage(const RunContext& run, const InputState& input, PageState& page)
{
    const platform::PdfDocument* doc =
        pdfDocumentFor(QDir(input.folderPath).filePath(input.fileName), input.password);
    const int index = int(page.pageNumber - 1);
    if (!doc || doc->isLocked() || page.pageNumber < 1 || index >= doc->pageCount()) {
        run.status.addLine(unableLine(page.pageNumber));
        return Acquisition::SkipPage;
    }

    // "As Is" renders PDF pages at 600 dpi, and that is then the resolution of this
    // input's pages; other inputs keep their own.
    const qint64 dpi = run.snapshot.mdotperinch != 0 ? run.snapshot.mdotperinch : 600;
    const qint64 zoom = qMax<qint64>(1, run.snapshot.mzoomfactor);
    platform::PdfRenderOptions options;
    options.antialias = !bilevelOutput(run.snapshot);
    QImage rendered = doc->render(index, double(zoom * dpi), options);
    if (rendered.isNull()) {
        run.status.addLine(unableLine(page.pageNumber));
        return Acquisition::SkipPage;
    }
    page.image = std::move(rendered);
    page.dpi = dpi;
    page.ispdfcolor = PDFisColor(*doc, index).colour;

    if (textMode(run)) {
        run.status.addLine(QStringLiteral("Trying to Extract Text .... "));
        const QString text = doc->text(index);
        if (!text.trimmed().isEmpty()) {
            page.text += text;
        } else if (textRecognitionAvailable()) {
            run.status.addLine(QStringLiteral("Starting OCR .... "));
            const QImage scan = doc->render(index, PdfRecognitionDpi);
            page.text += ocrpage(scan, int(PdfRecognitionDpi));
        } else {
            page.text += text;
        }
    }
    return Acquisition::Ok;
}

}  // namespace

Acquisition acquirePage(const RunContext& run, const InputState& input, PageState& page)
{
    switch (inputKindOf(input.fileName)) {
    case InputKind::Tiff:
        return acquireTiffPage(run, input, page);
    case InputKind::Pdf:
        return acquirePdfPage(run, input, page);
    default:
        break;
    }
    page.image = input.image;
    if (textMode(run))
        recognise(run, page);
    return Acquisition::Ok;
}

}  // namespace qrvn
