// qrvn-resources PICTURE.svg HELP.md FOLDER: the build's step that makes the files the
// program opens from its resources folder: the About window's picture "quorvane1.png" and
// the window icons "quorvane-N.png" rendered from the SVG, and the help document
// "quorvane.pdf" typeset from the markdown. Exit status 0 when every file was written.
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <QTextDocument>

#include <cstdio>

namespace {

using namespace Qt::StringLiterals;

bool fail(const QString& why)
{
    std::fprintf(stderr, "qrvn-resources: %s\n", why.toUtf8().constData());
    return false;
}

bool renderPicture(QSvgRenderer& svg, int size, const QString& path)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    return image.save(path, "PNG") || fail(u"cannot write "_s + path);
}

bool typesetHelp(const QString& markdownPath, const QString& pdfPath)
{
    QFile source(markdownPath);
    if (!source.open(QIODevice::ReadOnly))
        return fail(u"cannot read %1: %2"_s.arg(markdownPath, source.errorString()));
    QTextDocument document;
    document.setDefaultFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    document.setMarkdown(QString::fromUtf8(source.readAll()));
    QPdfWriter writer(pdfPath);
    writer.setTitle(u"Quorvane Help"_s);
    writer.setCreator(u"Quorvane"_s);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    document.print(&writer);
    return QFile(pdfPath).size() > 0 || fail(u"cannot write "_s + pdfPath);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        fail(u"usage: qrvn-resources PICTURE.svg HELP.md FOLDER"_s);
        return 2;
    }
    QSvgRenderer svg(args[1]);
    if (!svg.isValid()) {
        fail(u"cannot read the picture "_s + args[1]);
        return 1;
    }
    const QDir folder(args[3]);
    if (!QDir().mkpath(folder.path())) {
        fail(u"cannot make "_s + folder.path());
        return 1;
    }
    // The About window shows 192 pixels in its 200 x 192 view; the window icon comes in the
    // sizes desktops ask for.
    bool ok = renderPicture(svg, 192, folder.filePath(u"quorvane1.png"_s));
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        ok = renderPicture(svg, size, folder.filePath(u"quorvane-%1.png"_s.arg(size))) && ok;
    ok = typesetHelp(args[2], folder.filePath(u"quorvane.pdf"_s)) && ok;
    return ok ? 0 : 1;
}
