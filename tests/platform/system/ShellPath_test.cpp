/*
 * Checks getcmdfile by letting a real /bin/sh parse its result and comparing what the shell saw
 * with the expected full path. No particular quoting style is demanded, only that the word
 * survives as one argument.
 */
#include "platform/system/ShellPath.h"

#include "platform/system/ProcessRunner.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace qrvn::platform {
namespace {

using namespace Qt::StringLiterals;

// What a POSIX shell makes of `word` as one argument.
QString readByShell(const QString& word)
{
    // The bar after each argument exposes a word that fell apart: an unquoted "a b" would print
    // "a|b|" instead of "a b|".
    const ProcessRunner::Result run =
        ProcessRunner::run(u"/bin/sh"_s, {u"-c"_s, u"printf '%s|' "_s + word});
    EXPECT_TRUE(run.ok()) << run.standardError.toStdString();
    return QString::fromUtf8(run.standardOutput);
}

TEST(ShellPath, GetcmdfileIsOneShellWordForTheFullPath)
{
    test::TempDir dir;
    const QString names[] = {
        u"plain.pdf"_s,   u"two words.pdf"_s, u"it's \"quoted\".pdf"_s, u"$HOME and `id`"_s,
        u"a;b&c|d<e>f"_s, u"*?[x]{a,b}~!#"_s, u"back\\slash"_s,         u"line\nbreak"_s,
        u"tab\there"_s,   u"-dash=(x)^"_s,    u"Zürich ☃.pdf"_s,
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Missing and existing files alike.
        const QString path = dir.file(name);
        EXPECT_EQ(readByShell(getcmdfile(path)), path + u'|');
        test::writeFile(path, "x");
        EXPECT_EQ(readByShell(getcmdfile(path)), path + u'|');
    }
}

TEST(ShellPath, GetcmdfileFollowsLinksAndTheWorkingFolder)
{
    test::TempDir dir;
    // The expected path is canonical because the temporary folder may itself be reached through a
    // link, which getcmdfile would resolve.
    const QString real = QDir(dir.path()).canonicalPath() + u"/real file"_s;
    test::writeFile(real, "x");
    ASSERT_TRUE(QFile::link(real, dir.file(u"link"_s)));
    EXPECT_EQ(readByShell(getcmdfile(dir.file(u"link"_s))), real + u'|');
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(readByShell(getcmdfile(u"real file"_s)), real + u'|');
    // Neither "sub" nor "gone" exists, yet the dots are still folded away: "./sub/../gone" becomes
    // "gone" under the working folder.
    EXPECT_EQ(readByShell(getcmdfile(u"./sub/../gone"_s)), QDir::currentPath() + u"/gone|"_s);
    // The working folder is shared by the whole process, so later tests need it put back.
    QDir::setCurrent(before);
}

}  // namespace
}  // namespace qrvn::platform
