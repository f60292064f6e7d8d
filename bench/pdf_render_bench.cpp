// Rendering speed of PdfDocument at 300 dpi against poppler's own pdftoppm on the same
// pages. Prints wall time per page; asserts nothing.
//   pdf_render_bench [pages] [repetitions]
#include "platform/pdf/PdfDocument.h"
#include "platform/system/ProcessRunner.h"
#include "platform/system/ToolLocator.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using qrvn::platform::PdfDocument;

namespace {

constexpr double kDpi = 300;

// Letter pages, each with a column of body text and a band of vector art: curves,
// filled polygons, a gradient and a line grid.
void makeDocument(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont body(QStringLiteral("Helvetica"));
    body.setPointSize(10);
    const QString sentence = QStringLiteral(
        "The quick brown fox jumps over the lazy dog while invoices wait for payment. ");
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.setFont(body);
        painter.setPen(Qt::black);
        for (int line = 0; line < 38; ++line)
            painter.drawText(54, 60 + line * 13, sentence.repeated(2).mid(line % 7, 95));

        QLinearGradient gradient(54, 560, 558, 740);
        gradient.setColorAt(0, QColor(30, 90, 200));
        gradient.setColorAt(1, QColor(240, 200, 40));
        painter.fillRect(QRectF(54, 560, 504, 180), gradient);
        painter.setPen(QPen(QColor(0, 0, 0, 160), 0.5));
        for (int x = 54; x <= 558; x += 12)
            painter.drawLine(QPointF(x, 560), QPointF(x, 740));
        for (int y = 560; y <= 740; y += 12)
            painter.drawLine(QPointF(54, y), QPointF(558, y));
        for (int i = 0; i < 40; ++i) {
            QPainterPath curve;
            curve.moveTo(60 + i * 12, 740);
            curve.cubicTo(100 + i * 9, 540 + (i * 37 + page * 11) % 120, 300 + i * 5, 760,
                          540 - i * 3, 600 + (i * 23) % 130);
            painter.setPen(QPen(QColor::fromHsv((i * 9 + page * 30) % 360, 200, 200), 1.2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(curve);
        }
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 12; ++i) {
            QPolygonF star;
            for (int k = 0; k < 10; ++k) {
                const double r = k % 2 ? 9 : 20;
                const double a = k * M_PI / 5;
                star << QPointF(90 + i * 40 + r * std::sin(a), 765 - r * std::cos(a));
            }
            painter.setBrush(QColor::fromHsv((i * 30) % 360, 180, 230, 200));
            painter.drawPolygon(star);
        }
    }
    painter.end();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));
    makeDocument(pdf, pages);
    std::printf("%d Letter pages of text and vector art at %.0f dpi, %d repetitions (median)\n",
                pages, kDpi, repetitions);

    // Ours, one document for all pages (the rendering alone) and one per page (as a
    // conversion run opens it).
    std::vector<double> oneDocument;
    std::vector<double> documentPerPage;
    qint64 checksum = 0;
    for (int r = 0; r < repetitions; ++r) {
        QElapsedTimer timer;
        timer.start();
        const auto document = PdfDocument::open(pdf);
        if (!document) {
            std::printf("cannot open the test document\n");
            return 1;
        }
        for (int page = 0; page < pages; ++page)
            checksum += document->render(page, kDpi).width();
        oneDocument.push_back(timer.nsecsElapsed() / 1e6 / pages);

        timer.restart();
        for (int page = 0; page < pages; ++page)
            checksum += PdfDocument::open(pdf)->render(page, kDpi).height();
        documentPerPage.push_back(timer.nsecsElapsed() / 1e6 / pages);
    }

    // pdftoppm, one process for all pages, writing PPM files into a temporary folder.
    const QString pdftoppm =
        qrvn::platform::ToolLocator::firstExecutable({QStringLiteral("/usr/bin/pdftoppm")});
    std::vector<double> tool;
    for (int r = 0; !pdftoppm.isEmpty() && r < repetitions; ++r) {
        QTemporaryDir out;
        QElapsedTimer timer;
        timer.start();
        const auto run = qrvn::platform::ProcessRunner::run(
            pdftoppm, {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"),
                       QStringLiteral("1"), QStringLiteral("-l"), QString::number(pages), pdf,
                       out.filePath(QStringLiteral("page"))});
        const double ms = timer.nsecsElapsed() / 1e6 / pages;
        if (!run.ok()) {
            std::printf("pdftoppm failed: %s\n", run.standardError.constData());
            break;
        }
        tool.push_back(ms);
    }

    std::printf("PdfDocument::render, one document:   %8.1f ms/page\n", median(oneDocument));
    std::printf("PdfDocument open + render per page:  %8.1f ms/page\n", median(documentPerPage));
    if (tool.empty()) {
        std::printf("pdftoppm not available\n");
    } else {
        const double theirs = median(tool);
        std::printf("pdftoppm -r 300 (PPM files):         %8.1f ms/page\n", theirs);
        std::printf("ours / pdftoppm:                     %8.2f\n", median(oneDocument) / theirs);
    }
    return checksum > 0 ? 0 : 1;
}
