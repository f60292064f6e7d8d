#pragma once

#include <QImage>
#include <QList>
#include <QMap>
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

// The "Key: value" lines of `pdfinfo` (Title, Author, Subject, Keywords, Creator, Producer,
// Pages, Encrypted, PDF version, ...), opened with the owner password `password` when
// given (pdfinfo takes it on its command line, which only tests do).
QMap<QString, QString> pdfInfoFields(const QString& path, const QString& password = {});

// What `qpdf --show-encryption` says of the file, opened with `password` (given to qpdf in
// a file): "R" (the revision), "method" (the stream method, "AESv2", "RC4", "none" when not
// encrypted), "user" and "owner" (qpdf's "Supplied password is user/owner password" lines:
// "yes" when present), "user password" (qpdf's recovery of the user password, when it
// was opened with the owner one), and each permission line ("extract for any purpose", "print high
// resolution", "modify other", ...) as "allowed" or "not allowed". Throws when qpdf
// cannot open the file with that password.
QMap<QString, QString> pdfEncryption(const QString& path, const QString& password = {});

// Each page's content streams as qpdf decodes them, joined, in page order (opened with
// `password`, given to qpdf in a file).
QList<QByteArray> pdfPageContents(const QString& path, const QString& password = {});

// The file's first line, the "%PDF-x.y" header.
QByteArray pdfHeader(const QString& path);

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
