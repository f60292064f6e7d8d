/*
 * Runs whole rename jobs through test::runJob and checks the exit code, the output text and the
 * file names left in a temporary folder. The jobs of the first test share one folder, so each
 * starts from the names the one before it left, and the rows cannot be reordered. The second test
 * sends jobs that must end with exit code 2 and some error text.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::TempDir;

QStringList names(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

TEST(RenameRun, RenamesByPatternByTypedNamesAndFromACsv)
{
    TempDir dir;
    const QString files = dir.file("files");
    ASSERT_TRUE(QDir().mkpath(files));
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        test::writeFile(files + "/" + name, name);

    // One file can be followed down the rows: a.txt becomes 5-a.txt, then x.txt, then y.txt. A new
    // name without an extension takes the old one, so x gives x.txt. The last row's format holds
    // nothing that varies, and the folder stays as it was.
    const struct
    {
        const char* name;
        QJsonObject job;
        QStringList after;
        QString out;
    } cases[] = {
        {"pattern",
         {{"job", "rename"},
          {"controls", QJsonObject{{"filenameformat", "{RunningNo}-{Filename}"}, {"startno", 5}}},
          {"files", QJsonArray{files + "/a.txt", files + "/b.txt"}}},
         {"5-a.txt", "6-b.txt", "c.txt"},
         "All Files have been renamed\n\nStarting the Name Changing Engine\n"
         "2 Files added to the list\n"},
        {"typed names, one refused",
         {{"job", "rename"},
          {"files", QJsonArray{QJsonObject{{"path", files + "/5-a.txt"}, {"new", "x"}},
                               QJsonObject{{"path", files + "/c.txt"}, {"new", "6-b.txt"}}}}},
         {"6-b.txt", "c.txt", "x.txt"},
         "1 File has not been renamed\n\n" + files +
             "/c.txt was not renamed: a file named 6-b.txt is already in its folder\n"
             "Starting the Name Changing Engine\n2 Files added to the list\n"},
        {"csv",
         {{"job", "rename"}, {"csv", files + "/list.csv"}},
         {"6-b.txt", "list.csv", "y.txt", "z.txt"},
         "All Files have been renamed\n\nStarting the Name Changing Engine\n"
         "2 Files added to the list\n"},
        {"refused",
         {{"job", "rename"},
          {"controls", QJsonObject{{"filenameformat", "{Prefix}"}}},
          {"files", QJsonArray{files + "/y.txt"}}},
         {"6-b.txt", "list.csv", "y.txt", "z.txt"},
         "message: The Filenames would need to be unique or else they will be overwritten by "
         "the last file\n"
         "The Filename Format need to contain unique strings such as the Filename, Running No "
         "or Date\n1 File added to the list\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written just before its own row, because names() would show the list in the earlier
        // listings too. The bare names in it are looked up in the list's own folder.
        if (QString(c.name) == "csv")
            test::writeFile(files + "/list.csv", "x.txt,y\n\"c.txt\",\"z.txt\"\n");
        const test::RunResult r = test::runJob(c.job, dir.path());
        // A refused file is told in the output; the job still ends with 0, even if nothing was
        // renamed.
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(names(files), c.after);
    }
}

TEST(RenameRun, BadJobsExitWithTwo)
{
    TempDir dir;
    // The third job names a file that does not exist, and the fourth has a file object without a
    // path.
    const QJsonObject jobs[] = {
        {{"job", "rename"}, {"stop_before_row", 1}},
        {{"job", "rename"}, {"csv", "relative.csv"}},
        {{"job", "rename"}, {"files", QJsonArray{dir.file("missing.txt")}}},
        {{"job", "rename"}, {"files", QJsonArray{QJsonObject{{"name", "x"}}}}},
        {{"job", "unknown"}},
    };
    for (const QJsonObject& job : jobs) {
        const test::RunResult r = test::runJob(job, dir.path());
        EXPECT_EQ(r.exitCode, 2) << qPrintable(r.out);
        EXPECT_FALSE(r.err.isEmpty());
    }
}

}  // namespace
}  // namespace qrvn
