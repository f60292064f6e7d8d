// The folders of src/ depend on each other one way only: what a file may include follows
// from the layer table below, read from the sources themselves.

#include "SourceTree.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace qrvn {
namespace {

// The layers of src/, lowest first. A file may include headers of its own folder, of every
// folder of a lower layer, and of the other folders of its own layer where the layer says
// they may include each other. A file belongs to the folder that is the longest prefix of
// its path. The ui/ folders of every subsystem (the widgets, linked into qrvn_gui only)
// stand above all layers and may include anything; no other file includes them, nor any
// QtWidgets header.
struct Layer
{
    const char* name;
    QStringList folders;
    bool foldersIncludeEachOther;
};

const Layer Layers[] = {
    {"system", {"platform/system"}, false},
    {"image", {"platform/image"}, false},
    {"helper processes", {"platform/worker"}, false},  // the engine's side and the protocol
    {"PDF files", {"platform/pdf"}, false},
    {"text recognition", {"platform/ocr"}, false},
    {"metadata", {"platform/metadata"}, false},
    {"helper program", {"platform/helper"}, false},  // the helper's side: PDF files and text
    {"window model", {"mainwindow"}, true},
    {"jobs", {"jobs"}, true},
    {"input list", {"inputlist"}, true},
    {"settings", {"settings"}, true},
    {"choices", {"choices"}, false},          // popup choices the engine and the PDF pages share
    {"picture helpers", {"picture"}, false},  // scaling, white paper, fit, captions
    {"PDF pages", {"pdf/pages"}, false},
    {"PDF finishing", {"pdf/finishing"}, false},
    {"run context", {"engine/context"}, false},  // snapshot, choices, context, resources
    {"page stages", {"engine/stages"}, false},
    {"page outputs", {"engine/outputs"}, false},
    {"conversion driver", {"engine/run"}, false},
    {"Control Center run", {"engine/controller"}, false},  // reads the page's controls
    {"PDF modes", {"pdf/modes"}, false},
    {"tool subsystems",
     {"app", "rename", "merge", "bates", "optimizer", "automator", "audit"},
     false},
};

// Includes of today's tree that break the layers, each with the reason it is still there.
// An entry whose include has gone must be dropped.
const struct KnownBreach
{
    const char* breach;
    const char* reason;
} KnownBreaches[] = {};

struct Place
{
    int layer = -1;
    QString folder;
};

Place placeOf(const QString& path)
{
    Place place;
    for (int i = 0; i < int(std::size(Layers)); ++i) {
        for (const QString& folder : Layers[i].folders) {
            if (path.startsWith(folder + QLatin1Char('/')) && folder.size() > place.folder.size())
                place = {i, folder};
        }
    }
    return place;
}

bool inUiFolder(const QString& path)
{
    return (QLatin1Char('/') + path).contains(QLatin1String("/ui/"));
}

bool mayInclude(const Place& from, const Place& to)
{
    return from.folder == to.folder || from.layer > to.layer ||
           (from.layer == to.layer && Layers[from.layer].foldersIncludeEachOther);
}

// The names of Qt's QtWidgets headers (QWidget, qwidget.h, ...), from Qt's own header folder.
QSet<QString> widgetsHeaders()
{
    const QDir dir(QLibraryInfo::path(QLibraryInfo::HeadersPath) + QStringLiteral("/QtWidgets"));
    const QStringList names = dir.entryList(QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

bool isWidgetsHeader(const QString& name, const QSet<QString>& widgets)
{
    return name == QLatin1String("QtWidgets") || name.startsWith(QLatin1String("QtWidgets/")) ||
           widgets.contains(name);
}

// Every breach of the layers under `root` (a src/ folder), one "file includes header" line
// each, sorted: a quoted include names the header as found under `root` (or beside the
// file), an angle include is shown in its brackets. Quoted includes of files that are not
// under `root` are not between its folders and are left out.
QStringList layerBreaches(const QString& root, const QSet<QString>& widgets)
{
    static const QRegularExpression include(
        QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    const QDir rootDir(root);
    QStringList breaches;
    for (const QString& file : test::sourceFiles(root)) {
        if (inUiFolder(file))
            continue;
        const Place from = placeOf(file);
        if (from.layer < 0) {
            breaches << file + QStringLiteral(" is in no layer");
            continue;
        }
        const std::optional<QString> text = test::sourceText(root, file);
        if (!text) {
            breaches << file + QStringLiteral(" cannot be read");
            continue;
        }
        const QStringList lines = text->split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const QRegularExpressionMatch m = include.match(line);
            if (!m.hasMatch())
                continue;
            const QString name = m.captured(2);
            if (m.captured(1) == QLatin1String("<")) {
                if (isWidgetsHeader(name, widgets))
                    breaches << file + QStringLiteral(" includes <") + name + QLatin1Char('>');
                continue;
            }
            QString header = name;
            if (!QFileInfo::exists(rootDir.filePath(header))) {
                header = QDir::cleanPath(QFileInfo(file).path() + QLatin1Char('/') + name);
                if (!QFileInfo::exists(rootDir.filePath(header)))
                    continue;
            }
            const Place to = placeOf(header);
            if (inUiFolder(header) || (to.layer >= 0 && !mayInclude(from, to)))
                breaches << file + QStringLiteral(" includes ") + header;
        }
    }
    breaches.sort();
    return breaches;
}

TEST(IncludeLayers, TheSourcesKeepTheirLayers)
{
    const QSet<QString> widgets = widgetsHeaders();
    ASSERT_TRUE(widgets.contains(QStringLiteral("QWidget"))) << "Qt's QtWidgets headers not found";
    QStringList breaches = layerBreaches(QStringLiteral(QRVN_SOURCE_DIR "/src"), widgets);
    for (const KnownBreach& known : KnownBreaches) {
        SCOPED_TRACE(known.reason);
        EXPECT_TRUE(breaches.removeOne(QString::fromUtf8(known.breach)))
            << "no longer there, drop it from KnownBreaches: " << known.breach;
    }
    EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
}

// A small tree made here, with one file for each way of keeping or breaking the layers.
TEST(IncludeLayers, EveryKindOfBreachIsFound)
{
    const test::TempDir dir;
    const struct File
    {
        const char* path;
        QStringList includes;  // include lines, as written
    } files[] = {
        {"platform/image/Reader.h", {}},
        {"platform/pdf/Document.cpp", {"\"platform/image/Reader.h\""}},
        {"platform/pdf/Document.h", {}},
        {"platform/system/Tool.cpp", {"<QtWidgets/QPushButton>", "<QString>"}},
        {"platform/system/Tool.h", {}},
        {"platform/worker/Channel.cpp",
         {"\"platform/system/Tool.h\"", "\"platform/pdf/Document.h\""}},
        {"mainwindow/Model.cpp", {"\"inputlist/Table.h\"", "\"platform/image/Reader.h\""}},
        {"jobs/Status.h", {"\"engine/run/Context.h\""}},
        {"inputlist/Table.h", {}},
        {"inputlist/Table.cpp", {"<QWidget>", "\"Table.h\"", "<QImage>"}},
        {"settings/Store.cpp", {"\"merge/ui/Page.h\"", "\"jobs/Status.h\""}},
        {"pdf/pages/Colour.cpp", {"\"pdf/modes/Driver.h\"", "\"pdf/finishing/Sizes.h\""}},
        {"pdf/finishing/Sizes.h", {}},
        {"pdf/modes/Driver.h", {"\"engine/run/Context.h\""}},
        {"engine/run/Context.h", {"\"engine/outputs/Writer.h\"", "\"pdf/pages/Colour.h\""}},
        {"engine/outputs/Writer.h", {"\"settings/Store.h\"", "\"missing/Elsewhere.h\""}},
        {"engine/stages/Naming.cpp", {"\"engine/outputs/Writer.h\"", "\"engine/run/Context.h\""}},
        {"pdf/pages/Colour.h", {}},
        {"settings/Store.h", {}},
        {"merge/Job.cpp", {"\"bates/Stamp.h\"", "\"engine/run/Context.h\""}},
        {"bates/Stamp.h", {}},
        {"merge/ui/Page.h", {"<QWidget>", "\"bates/Stamp.h\"", "\"app/ui/Window.h\""}},
        {"app/ui/Window.h", {}},
        {"pdf/Loose.cpp", {}},
    };
    for (const File& f : files) {
        QByteArray text;
        for (const QString& line : f.includes)
            text += "#include " + line.toUtf8() + '\n';
        const QString path = dir.file(QString::fromLatin1(f.path));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        test::writeFile(path, text);
    }
    const QStringList expected = {
        "engine/stages/Naming.cpp includes engine/outputs/Writer.h",
        "engine/stages/Naming.cpp includes engine/run/Context.h",
        "inputlist/Table.cpp includes <QWidget>",
        "jobs/Status.h includes engine/run/Context.h",
        "mainwindow/Model.cpp includes inputlist/Table.h",
        "merge/Job.cpp includes bates/Stamp.h",
        "pdf/Loose.cpp is in no layer",
        "pdf/pages/Colour.cpp includes pdf/finishing/Sizes.h",
        "pdf/pages/Colour.cpp includes pdf/modes/Driver.h",
        "platform/system/Tool.cpp includes <QtWidgets/QPushButton>",
        "platform/worker/Channel.cpp includes platform/pdf/Document.h",
        "settings/Store.cpp includes merge/ui/Page.h",
    };
    EXPECT_EQ(layerBreaches(dir.path(), widgetsHeaders()), expected);
}

}  // namespace
}  // namespace qrvn
