#include "engine/InputLoader.h"
#include "engine/LargeTiffPage.h"
#include "engine/OutputModes.h"
#include "engine/PageStages.h"
#include "engine/TextRecognition.h"
#include "pdf/PdfPageColour.h"
#include "platform/PdfDocument.h"
#include "platform/TiffReader.h"

#include <QDir>

namespace qrvn {

namespace {

// Recognition of a scanned PDF page works on its own rendering at this resolution:
// text recognition needs far more pixels than a 72 dpi rendering holds.
constexpr double PdfRecognitionDpi = 300.0;

QString unableLine(qint64 page)
{
    return QStringLiteral("Unable to Extract Page ") + QString::number(page);
}

bool textMode(const RunContext& run)
{
    return outputmode::is(run.snapshot.mimageformat, outputmode::TextFiles);
}

void recognise(const RunContext& run, InputState& input, const PageState& page)
{
    if (!textRecognitionAvailable())
        return;
    run.status.addLine(QStringLiteral("Starting OCR .... "));
    input.documentText += ocrpage(page.image, int(page.dpi));
}

Acquisition acquireTiffPage(const RunContext& run, InputState& input, PageState& page)
{
    const bool tiled = input.tiledFlag.compare(QLatin1String("tiled~yes"), Qt::CaseInsensitive) == 0;
    // A tiled TIFF is listed as one page: its first directory.
    const qint64 number = tiled ? 1 : page.pageNumber;
    const QString path = QDir(input.folderPath).filePath(input.fileName);

    std::optional<QImage> picture;
    if (number == 1 && input.imageDirectory == 0) {
        picture = input.image;  // the loader decoded this page already
    } else if (input.timport && number >= 1 && number <= input.timport->directoryCount()
               && input.timport->setDirectory(int(number - 1))) {
        picture = input.timport->readImage();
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
        recognise(run, input, page);
    return Acquisition::Ok;
}

Acquisition acquirePdfPage(const RunContext& run, InputState& input, PageState& page)
{
    if (!input.pdf) {
        input.pdf = platform::PdfDocument::open(QDir(input.folderPath).filePath(input.fileName));
        if (input.pdf && input.pdf->isLocked())
            input.pdf->unlock(input.password);
    }
    const platform::PdfDocument* doc = input.pdf.get();
    const int index = int(page.pageNumber - 1);
    if (!doc || doc->isLocked() || page.pageNumber < 1 || index >= doc->pageCount()) {
        run.status.addLine(unableLine(page.pageNumber));
        return Acquisition::SkipPage;
    }

    // "As Is" renders PDF pages at 600 dpi, and that is then the resolution of this
    // input's pages; other inputs keep their own.
    const qint64 dpi = run.snapshot.mdotperinch != 0 ? run.snapshot.mdotperinch : 600;
    const qint64 zoom = qMax<qint64>(1, run.snapshot.mzoomfactor);
    QImage rendered = doc->render(index, double(zoom * dpi));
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
            input.documentText += text;
        } else if (textRecognitionAvailable()) {
            run.status.addLine(QStringLiteral("Starting OCR .... "));
            const QImage scan = doc->render(index, PdfRecognitionDpi);
            input.documentText += ocrpage(scan, int(PdfRecognitionDpi));
        } else {
            input.documentText += text;
        }
    }
    return Acquisition::Ok;
}

}  // namespace

Acquisition acquirePage(const RunContext& run, InputState& input, PageState& page)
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
        recognise(run, input, page);
    return Acquisition::Ok;
}

}  // namespace qrvn
