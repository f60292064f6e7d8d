/*
 * Inspects PDF files through command line tools, so that tests judge a file by what independent
 * readers make of it. Most functions run one of Poppler's tools or qpdf through toolOutput() and
 * pick values out of the text, JSON or picture it produces; pdfHeader() reads the file directly
 * and inkBounds() works on an image such as renderPdfPage() returns. A tool that is absent or
 * fails throws std::runtime_error, while a detail that is absent from good output shows as a
 * default or empty value. Page numbers go to the tools unchanged and count from 1.
 */
#include "support/PdfChecks.h"

#include "platform/system/ProcessRunner.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>

namespace qrvn::test {

namespace {

// Looks the program up first, so that a machine without the tool gives a different message from a
// run that failed. The latter carries the full arguments and the tool's error text.
QByteArray toolOutput(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        throw std::runtime_error(program.toStdString() + " is not installed");
    const platform::ProcessRunner::Result run = platform::ProcessRunner::run(path, arguments);
    if (!run.ok())
        throw std::runtime_error(program.toStdString() + " " +
                                 arguments.join(QLatin1Char(' ')).toStdString() +
                                 " failed: " + run.standardError.toStdString());
    return run.standardOutput;
}

// qpdf's argument that gives it `password` in a file of `dir`; none without a password.
QStringList qpdfPasswordArguments(const QTemporaryDir& dir, const QString& password)
{
    if (password.isEmpty())
        return {};
    // The file is closed, and its bytes flushed, when this function returns, which is before the
    // caller starts qpdf. The caller's directory object must outlive that run, because its
    // destructor deletes the file.
    QFile secret(dir.filePath(QStringLiteral("password")));
    if (!secret.open(QIODevice::WriteOnly) || secret.write(password.toUtf8()) < 0)
        throw std::runtime_error("cannot write the password file");
    return {QStringLiteral("--password-file=") + secret.fileName()};
}

}  // namespace

// Gives the size as a viewer shows the page: 200 x 300 points with a rotation of 90 is reported as
// 300 x 200, while 0 and 180 leave the sides as they are.
PdfPageInfo pdfPageInfo(const QString& path, int page)
{
    const QString n = QString::number(page);
    const QString out = QString::fromUtf8(toolOutput(
        QStringLiteral("pdfinfo"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n, path}));
    // The " x " between two numbers keeps pdfinfo's "File size: ... bytes" line from matching.
    static const QRegularExpression size(QStringLiteral(R"(size:\s+([\d.]+) x ([\d.]+) pts)"));
    static const QRegularExpression rot(QStringLiteral(R"(rot:\s+(\d+))"));
    PdfPageInfo info;
    const QRegularExpressionMatch s = size.match(out);
    if (s.hasMatch())
        info.size = QSizeF(s.captured(1).toDouble(), s.captured(2).toDouble());
    const QRegularExpressionMatch r = rot.match(out);
    if (r.hasMatch())
        info.rotation = r.captured(1).toInt();
    // pdfinfo gives the media box unturned; report it as shown.
    if (info.rotation == 90 || info.rotation == 270)
        info.size.transpose();
    return info;
}

// Output without a page count gives 0, since the capture is then empty.
int pdfPageCount(const QString& path)
{
    const QString out = QString::fromUtf8(toolOutput(QStringLiteral("pdfinfo"), {path}));
    static const QRegularExpression pages(QStringLiteral(R"(Pages:\s+(\d+))"));
    return pages.match(out).captured(1).toInt();
}

// Opens the file with the user password and returns the first line that starts with the field's
// name and a colon. The colon matters: "Page" does not match "Pages: 4", and "Pages" gives "4". A
// field that is absent and one that is empty both give an empty string.
QString pdfInfoField(const QString& path, const QString& field, const QString& password)
{
    QStringList arguments;
    if (!password.isEmpty())
        arguments << QStringLiteral("-upw") << password;
    const QString out = QString::fromUtf8(toolOutput(QStringLiteral("pdfinfo"), arguments << path));
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    }
    return {};
}

// Returns qpdf's report unparsed; pdfEncryption() splits the same report into fields.
QString qpdfShowEncryption(const QString& path, const QString& password)
{
    QStringList arguments{QStringLiteral("--show-encryption")};
    if (!password.isEmpty())
        arguments << QStringLiteral("--password=") + password;
    return QString::fromUtf8(toolOutput(QStringLiteral("qpdf"), arguments << path));
}

// Unlike pdfInfoField(), this passes the password as the owner password.
QMap<QString, QString> pdfInfoFields(const QString& path, const QString& password)
{
    QStringList arguments;
    if (!password.isEmpty())
        arguments << QStringLiteral("-opw") << password;
    arguments << path;
    const QString out = QString::fromUtf8(toolOutput(QStringLiteral("pdfinfo"), arguments));
    QMap<QString, QString> fields;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        // Splits at the first colon only, so a value with colons of its own, such as a time, stays
        // whole. Lines without a name before a colon are skipped, and a repeated name keeps its
        // last value.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return fields;
}

QMap<QString, QString> pdfEncryption(const QString& path, const QString& password)
{
    // Holds the password file, so it must stay in scope until qpdf has finished.
    QTemporaryDir dir;
    QStringList arguments{QStringLiteral("--show-encryption")};
    arguments << qpdfPasswordArguments(dir, password) << path;
    const QString out = QString::fromUtf8(toolOutput(QStringLiteral("qpdf"), arguments));
    QMap<QString, QString> fields;
    static const QRegularExpression revision(QStringLiteral(R"(^R = (\d+))"));
    static const QRegularExpression method(QStringLiteral(R"(^stream encryption method: (\S+))"));
    // For example, "modify forms: not allowed" gives the key "modify forms" with the value "not
    // allowed".
    static const QRegularExpression permission(QStringLiteral(R"(^(.+): (allowed|not allowed)$)"));
    // A default that the encryption method line overwrites. If qpdf prints no such line the entry
    // stays "none", whatever "R" says; a file without encryption has no "R" entry.
    fields.insert(QStringLiteral("method"), QStringLiteral("none"));
    // Each line fills at most one entry, by the first pattern that fits. The user password is cut
    // after the 16 characters of its label and not trimmed, so spaces in it survive. "user" and
    // "owner" are separate entries because one password can be both; each is absent unless qpdf
    // confirms it.
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (const auto m = revision.match(line); m.hasMatch())
            fields.insert(QStringLiteral("R"), m.captured(1));
        else if (const auto m = method.match(line); m.hasMatch())
            fields.insert(QStringLiteral("method"), m.captured(1));
        else if (const auto m = permission.match(line); m.hasMatch())
            fields.insert(m.captured(1), m.captured(2));
        else if (line.startsWith(QStringLiteral("User password = ")))
            fields.insert(QStringLiteral("user password"), line.mid(16));
        else if (line.startsWith(QStringLiteral("Supplied password is user password")))
            fields.insert(QStringLiteral("user"), QStringLiteral("yes"));
        else if (line.startsWith(QStringLiteral("Supplied password is owner password")))
            fields.insert(QStringLiteral("owner"), QStringLiteral("yes"));
    }
    return fields;
}

// The first line without its line end, such as "%PDF-1.7"; an empty file gives an empty array.
QByteArray pdfHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readLine().trimmed();
}

// The boxes are in points with y growing downwards from the top of the page, as pdftotext reports
// them. The text is taken from its XHTML output as it stands, so an ampersand in a word reads
// "&amp;".
QList<PdfWord> pdfWords(const QString& path, int page)
{
    const QString n = QString::number(page);
    const QString out = QString::fromUtf8(toolOutput(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), n,
                                      QStringLiteral("-l"), n, path, QStringLiteral("-")}));
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)</word>)re"));
    QList<PdfWord> words;
    for (const QRegularExpressionMatch& m : word.globalMatch(out)) {
        words.append(
            {m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

// Joins the words with single spaces in pdftotext's order, so line breaks and wider gaps do not
// show. A page without words gives an empty string.
QString pdfText(const QString& path, int page)
{
    QStringList texts;
    for (const PdfWord& word : pdfWords(path, page))
        texts << word.text;
    return texts.join(QLatin1Char(' '));
}

QList<QStringList> pdfImageList(const QString& path)
{
    const QStringList lines =
        QString::fromUtf8(toolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<QStringList> rows;
    // The first two lines are the column titles and a rule of dashes. Runs of spaces pad the
    // columns, so empty parts are dropped; a file without images gives no rows.
    for (qsizetype i = 2; i < lines.size(); ++i)
        rows.append(lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts));
    return rows;
}

// The scale follows from 72 points to the inch: at 144 dpi a page 200 points wide becomes 400
// pixels wide.
QImage renderPdfPage(const QString& path, int page, int dpi)
{
    QTemporaryDir dir;
    const QString n = QString::number(page);
    const QString base = dir.filePath(QStringLiteral("page"));
    // With -singlefile pdftoppm adds no page number to the name, so the result is "page.png"
    // whichever page was asked for.
    toolOutput(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), n,
                QStringLiteral("-l"), n, QStringLiteral("-singlefile"), QStringLiteral("-png"),
                path, base});
    // The picture is loaded into memory before the directory goes. The conversion gives callers
    // one pixel format, whether the PNG was gray or colour.
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle around all pixels that are not nearly white; a blank image gives a null
// rectangle. Ink at (3, 4) and (10, 6) alone gives x 3, y 4, width 8 and height 3.
QRect inkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // One channel below 240 is enough, so pale colours count: (239, 255, 255) is ink,
            // (240, 240, 240) is not.
            if (qRed(p) < 240 || qGreen(p) < 240 || qBlue(p) < 240)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Returns one entry for each page, in page order, with its content operators as plain bytes.
// Generalized decoding undoes filters such as Flate, so the result does not depend on how the
// streams were compressed.
QList<QByteArray> pdfPageContents(const QString& path, const QString& password)
{
    QTemporaryDir dir;
    QStringList arguments{QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"),
                          QStringLiteral("--json-key=qpdf"),
                          QStringLiteral("--json-stream-data=inline"),
                          QStringLiteral("--decode-level=generalized")};
    arguments << qpdfPasswordArguments(dir, password) << path;
    const QJsonObject json =
        QJsonDocument::fromJson(toolOutput(QStringLiteral("qpdf"), arguments)).object();
    // In version 2 of qpdf's JSON the "qpdf" value is an array: a header first, then the map of
    // objects.
    const QJsonObject objects = json.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    QList<QByteArray> pages;
    for (const QJsonValue& page : json.value(QStringLiteral("pages")).toArray()) {
        QByteArray content;
        for (const QJsonValue& stream :
             page.toObject().value(QStringLiteral("contents")).toArray()) {
            // The page lists its streams as references such as "5 0 R", while the map's keys have
            // a prefix: "obj:5 0 R".
            const QJsonObject object =
                objects.value(QStringLiteral("obj:") + stream.toString()).toObject();
            content += QByteArray::fromBase64(object.value(QStringLiteral("stream"))
                                                  .toObject()
                                                  .value(QStringLiteral("data"))
                                                  .toString()
                                                  .toLatin1());
        }
        // A page without content still adds an empty entry, so entry 0 stays page 1 and later
        // pages keep their places.
        pages << content;
    }
    return pages;
}

}  // namespace qrvn::test
