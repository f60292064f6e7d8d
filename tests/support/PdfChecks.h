#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace qrvn::test {

// Checks on written PDF files through poppler's command-line tools (poppler-utils), as a
// reader other than the code under test sees them. Each throws when its tool fails.

// A page as pdfinfo reports it: its size as shown (points) and its rotation.
struct PdfPageInfo
{
    QSizeF size;
    int rotation = 0;
};
PdfPageInfo pdfPageInfo(const QString& path, int page = 1);
int pdfPageCount(const QString& path);
// One field of `pdfinfo` ("Title", "Producer", "PDF version", "Encrypted"), trimmed; empty
// when pdfinfo does not print it. `password` opens a locked file.
QString pdfInfoField(const QString& path, const QString& field, const QString& password = {});
// What `qpdf --show-encryption` prints for the file opened with `password`.
QString qpdfShowEncryption(const QString& path, const QString& password = {});

// One word of `pdftotext -bbox`: its box in points from the top-left corner of the page as
// shown.
struct PdfWord
{
    QString text;
    QRectF box;
};
QList<PdfWord> pdfWords(const QString& path, int page = 1);
// The words of the page joined by blanks.
QString pdfText(const QString& path, int page = 1);

// The rows of `pdfimages -list` after its header, each split at blanks ("page", "num",
// "type", "width", "height", "color", "comp", "bpc", "enc", "interp", "object", "ID", ...).
QList<QStringList> pdfImageList(const QString& path);

// The page rendered at `dpi` (72: one pixel per point) by pdftoppm, as RGB32.
QImage renderPdfPage(const QString& path, int page = 1, int dpi = 72);

// The bounding box of the pixels of `image` that are not white (any channel below 240);
// empty when there are none.
QRect inkBounds(const QImage& image);

}  // namespace qrvn::test
