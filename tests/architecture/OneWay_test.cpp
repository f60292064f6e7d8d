// Some things are done one way only, in one place: a file is replaced through
// AtomicReplace, a child process is started by ProcessLauncher, a PDF is opened in a helper
// process, a popup's caption is parsed into its type where the run's snapshot is made. This
// test finds the other ways in the sources, so a new writer, launcher or caption test cannot
// slip past them.

#include "SourceTree.h"
#include "mainwindow/ControlModel.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

namespace qrvn {
namespace {

struct Rule
{
    const char* what;     // what the pattern stands for, as a breach line names it
    const char* pattern;  // a regular expression, matched against code with comments removed
    QStringList allowed;  // the files (under src/) that are that one way
};

const Rule Rules[] = {
    {"QSaveFile (use AtomicReplace)", R"(\bQSaveFile\b)", {}},
    {"QProcess (use ProcessRunner, PipedProcess or ProcessLauncher)", R"(\bQProcess\b)", {}},
    {"a process started by hand (use ProcessLauncher)",
     R"(\b(fork|vfork|posix_spawnp?|execv|execve|execvp|popen|system)\s*\()",
     {"platform/system/ProcessLauncher.cpp"}},
    {"a PDF opened in this process (open it in a helper)",
     R"(\bopenInProcess\s*\()",
     {"platform/pdf/PdfDocument.h", "platform/pdf/PdfDocument.cpp",
      "platform/helper/WorkerServer.cpp"}},
};

enum class Literals { Blank, Kept };

// The code of `text` without its comments and, unless kept, its string literals (each left
// as a space), so a comment that names a forbidden class is no breach. Good enough for our
// own sources: raw strings are not read specially.
QString codeOf(const QString& text, Literals literals = Literals::Blank)
{
    QString code;
    code.reserve(text.size());
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/') {
                state = Line;
            } else if (c == u'/' && next == u'*') {
                state = Block;
                ++i;
            } else if (c == u'"' || c == u'\'') {
                state = c == u'"' ? String : Char;
                if (literals == Literals::Kept) {
                    code += c;
                    continue;
                }
            } else {
                code += c;
                continue;
            }
            code += u' ';
            break;
        case Line:
            if (c == u'\n') {
                state = Code;
                code += c;
            }
            break;
        case Block:
            if (c == u'*' && next == u'/') {
                state = Code;
                ++i;
            } else if (c == u'\n') {
                code += c;
            }
            break;
        case String:
        case Char:
            if (literals == Literals::Kept)
                code += c;
            if (c == u'\\') {
                if (literals == Literals::Kept && i + 1 < text.size())
                    code += text.at(i + 1);
                ++i;
            } else if (c == (state == String ? u'"' : u'\'')) {
                state = Code;
            }
            break;
        }
    }
    return code;
}

// Every use under `root` of a thing done another way than the rules' one: "file: what"
// lines, sorted.
QStringList oneWayBreaches(const QString& root)
{
    QStringList breaches;
    for (const QString& file : test::sourceFiles(root)) {
        const std::optional<QString> text = test::sourceText(root, file);
        if (!text) {
            breaches << file + QStringLiteral(": cannot be read");
            continue;
        }
        const QString code = codeOf(*text);
        for (const Rule& rule : Rules) {
            if (!rule.allowed.contains(file) &&
                QRegularExpression(QString::fromLatin1(rule.pattern)).match(code).hasMatch())
                breaches << file + QStringLiteral(": ") + QString::fromLatin1(rule.what);
        }
    }
    breaches.sort();
    return breaches;
}

// The files that parse popup captions into their types, and the inventory that holds them.
// The ui/ folders stand above the snapshot and read the controls as they are.
const QStringList CaptionParsers = {
    "engine/context/ConversionChoices.cpp",
    "mainwindow/ControlInventory.cpp",
    "mainwindow/OutputModes.h",
};

// The rows of the window's popups that name a choice: every row but the empty ones and the
// numbers (a number popup is read as a number, not compared).
QSet<QString> popupCaptions()
{
    const std::unique_ptr<ControlModel> model(ControlModel::createMainWindow());
    QSet<QString> captions;
    for (const Control* control : model->controls()) {
        const auto* popup = qobject_cast<const PopupControl*>(control);
        if (!popup)
            continue;
        for (const QString& row : popup->items()) {
            bool number = false;
            row.toDouble(&number);
            if (!row.trimmed().isEmpty() && !number)
                captions.insert(row);
        }
    }
    return captions;
}

// Every string literal under `root` spelled as one of `captions` that is compared (==, !=,
// compare(), startsWith(), endsWith(); for startsWith() a caption's beginning counts too),
// outside the caption parsers and the ui/ folders: "file: compares "caption"" lines,
// sorted. The spelling counts, so a file extension ("png") is not the "PNG" caption.
QStringList captionComparisons(const QString& root, const QSet<QString>& captions)
{
    // A literal after a comparison, maybe wrapped (QLatin1String("..."), u"..."_s), or a
    // literal before == or !=.
    static const QRegularExpression compared(QString::fromLatin1(
        R"re((==|!=|\b(?:compare|startsWith|endsWith)\s*\()\s*(?:\w+\s*\(\s*)?)re"
        R"re(u?"((?:[^"\\\n]|\\.)*)")re"
        R"re(|u?"((?:[^"\\\n]|\\.)*)"(?:_s|_L1)?\s*\)?\s*(?:==|!=))re"));
    QStringList breaches;
    for (const QString& file : test::sourceFiles(root)) {
        if (CaptionParsers.contains(file) || file.startsWith(QLatin1String("ui/")) ||
            file.contains(QLatin1String("/ui/")))
            continue;
        const std::optional<QString> text = test::sourceText(root, file);
        if (!text)
            continue;  // oneWayBreaches names it
        const QString code = codeOf(*text, Literals::Kept);
        QSet<QString> found;
        for (auto it = compared.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const bool after = m.capturedStart(2) >= 0;
            const QString literal = (after ? m.captured(2) : m.captured(3));
            bool caption = captions.contains(literal);
            if (!caption && after && m.captured(1).startsWith(QLatin1String("startsWith")) &&
                !literal.isEmpty()) {
                for (const QString& c : captions)
                    caption = caption || c.startsWith(literal);
            }
            if (caption)
                found.insert(file + QStringLiteral(": compares \"") + literal +
                             QStringLiteral("\""));
        }
        breaches << found.values();
    }
    breaches.sort();
    return breaches;
}

// A source file a test tree holds: its path under the tree and its text.
struct SourceFile
{
    const char* path;
    const char* text;
};

template <std::size_t N> void writeSources(const test::TempDir& dir, const SourceFile (&files)[N])
{
    for (const SourceFile& f : files) {
        const QString path = dir.file(QString::fromLatin1(f.path));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        test::writeFile(path, f.text);
    }
}

TEST(OneWay, TheSourcesDoEachThingTheOneWay)
{
    const QStringList breaches = oneWayBreaches(QStringLiteral(QRVN_SOURCE_DIR "/src"));
    EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
}

TEST(OneWay, EveryOtherWayIsFound)
{
    const test::TempDir dir;
    const SourceFile files[] = {
        {"audit/Report.cpp", "#include <QSaveFile>\nQSaveFile file(path);\n"},
        {"audit/Quiet.cpp", "// Not QSaveFile: see AtomicReplace.\n/* QProcess */ int x;\n"},
        {"audit/Text.cpp", "const char* s = \"QProcess fork( system(\";\n"},
        {"engine/Tool.cpp", "QProcess::startDetached(program, {});\n"},
        {"platform/system/ProcessLauncher.cpp", "pid = fork();\n execve(p, a, e);\n"},
        {"platform/system/Other.cpp", "if (::fork() == 0) {}\n"},
        {"platform/system/Shell.cpp", "std::system (\"ls\");\n"},
        {"platform/system/Names.cpp", "int systemFolders(); void forked();\n"},
        {"app/Preview.cpp", "auto d = PdfDocument::openInProcess(path);\n"},
        {"platform/helper/WorkerServer.cpp", "auto d = PdfDocument::openInProcess(path);\n"},
    };
    writeSources(dir, files);
    const QStringList expected = {
        "app/Preview.cpp: a PDF opened in this process (open it in a helper)",
        "audit/Report.cpp: QSaveFile (use AtomicReplace)",
        "engine/Tool.cpp: QProcess (use ProcessRunner, PipedProcess or ProcessLauncher)",
        "platform/system/Other.cpp: a process started by hand (use ProcessLauncher)",
        "platform/system/Shell.cpp: a process started by hand (use ProcessLauncher)",
    };
    EXPECT_EQ(oneWayBreaches(dir.path()), expected);
}

TEST(OneWay, CaptionsAreComparedOnlyWhereTheyAreParsed)
{
    const QSet<QString> captions = popupCaptions();
    ASSERT_TRUE(captions.contains(QStringLiteral("Same Size As Page")));
    const QStringList breaches =
        captionComparisons(QStringLiteral(QRVN_SOURCE_DIR "/src"), captions);
    EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
}

TEST(OneWay, EveryCaptionComparisonIsFound)
{
    const test::TempDir dir;
    const SourceFile files[] = {
        {"pdf/Driver.cpp",
         "if (s.compare(QLatin1String(\"None\"), Qt::CaseInsensitive) != 0) {}\n"},
        {"merge/Snapshot.cpp", "return method == u\"Merge All\"_s;\n"},
        {"audit/Type.cpp", "if (extension == u\"png\") {}\n"},
        {"rename/Case.cpp", "if (QLatin1String(\"As Is\") != option) {}\n"},
        {"pdf/Stamps.cpp", "if (text.startsWith(QStringLiteral(\"Not More than \"))) {}\n"},
        {"engine/Log.cpp", "status.addLine(u\"None\"_s);\nif (x == 2) log(\"As Is\");\n"},
        {"engine/Other.cpp", "if (name == QLatin1String(\"Nonesuch\")) {}\n"},
        {"engine/Commented.cpp", "// if (x == \"None\")\nint y;\n"},
        {"engine/context/ConversionChoices.cpp", "if (t.compare(u\"As Is\"_s) == 0) {}\n"},
        {"settings/ui/Page.cpp", "if (t == QLatin1String(\"None\")) {}\n"},
    };
    writeSources(dir, files);
    const QSet<QString> captions = {QStringLiteral("None"), QStringLiteral("As Is"),
                                    QStringLiteral("Merge All"), QStringLiteral("PNG"),
                                    QStringLiteral("Not More than 10% of the Page")};
    const QStringList expected = {
        "merge/Snapshot.cpp: compares \"Merge All\"",
        "pdf/Driver.cpp: compares \"None\"",
        "pdf/Stamps.cpp: compares \"Not More than \"",
        "rename/Case.cpp: compares \"As Is\"",
    };
    EXPECT_EQ(captionComparisons(dir.path(), captions), expected);
}

}  // namespace
}  // namespace qrvn
