// Some things are done one way only, in one place: a file is replaced through
// AtomicReplace, a child process is started by ProcessLauncher, a PDF is opened in a helper
// process. This test finds the other
// ways in the sources, so a new writer or launcher cannot slip past them.

#include "SourceTree.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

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

// The code of `text` without its comments and string literals (each left as a space), so a
// comment that names a forbidden class is no breach. Good enough for our own sources:
// raw strings are not read specially.
QString codeOf(const QString& text)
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
            if (c == u'\\')
                ++i;
            else if (c == (state == String ? u'"' : u'\''))
                state = Code;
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

TEST(OneWay, TheSourcesDoEachThingTheOneWay)
{
    const QStringList breaches = oneWayBreaches(QStringLiteral(QRVN_SOURCE_DIR "/src"));
    EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
}

TEST(OneWay, EveryOtherWayIsFound)
{
    const test::TempDir dir;
    const struct File
    {
        const char* path;
        const char* text;
    } files[] = {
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
    for (const File& f : files) {
        const QString path = dir.file(QString::fromLatin1(f.path));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        test::writeFile(path, f.text);
    }
    const QStringList expected = {
        "app/Preview.cpp: a PDF opened in this process (open it in a helper)",
        "audit/Report.cpp: QSaveFile (use AtomicReplace)",
        "engine/Tool.cpp: QProcess (use ProcessRunner, PipedProcess or ProcessLauncher)",
        "platform/system/Other.cpp: a process started by hand (use ProcessLauncher)",
        "platform/system/Shell.cpp: a process started by hand (use ProcessLauncher)",
    };
    EXPECT_EQ(oneWayBreaches(dir.path()), expected);
}

}  // namespace
}  // namespace qrvn
