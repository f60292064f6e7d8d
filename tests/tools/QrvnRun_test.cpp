#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::TempDir;

QJsonObject job(const QJsonObject& controls, const QJsonArray& files)
{
    return QJsonObject{{QStringLiteral("controls"), controls}, {QStringLiteral("files"), files}};
}

TEST(QrvnRun, RefusalsPrintTheMessage)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        QJsonObject job;
        QString output;
    };
    const Case cases[] = {
        {"no files",
         job({{"imageformat", "Extract to Multiple Single Page TIFF"}, {"savein", dir.path()}}, {}),
         QStringLiteral("message: There is no file to process\n")},
        {"merge without a name",
         job({{"imageformat", "Merge All Documents to a Single PDF File"}, {"savein", dir.path()}},
             {dir.file(QStringLiteral("a.tif"))}),
         QStringLiteral("message: Please Enter the MultiTIFF/PDF Filename Before Proceeding\n")},
        {"no folder", job({{"imageformat", "Extract to Multiple Single Page TIFF"}}, {dir.file(QStringLiteral("a.tif"))}),
         QStringLiteral("message: Please Enter the Save In Folder Details Before Proceeding\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::RunResult r = test::runJob(c.job, dir.path());
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
        EXPECT_EQ(r.out, c.output);
    }
}

TEST(QrvnRun, BadOptionsExitWithTwo)
{
    TempDir dir;
    const QJsonObject j = job({{"savein", dir.path()}}, {});
    const struct
    {
        const char* option;
        const char* value;
    } bad[] = {
        {"--threads", "0"},
        {"--memory-budget", "0"},
        {"--memory-budget", "-5"},
        {"--memory-budget", "lots"},
        {"--speed", "2"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        test::RunOptions options;
        options.arguments = {QString::fromLatin1(c.option), QString::fromLatin1(c.value)};
        const test::RunResult r = test::runJob(j, dir.path(), options);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.option))) << qPrintable(r.err);
        EXPECT_TRUE(r.out.isEmpty()) << qPrintable(r.out);
    }
}

TEST(QrvnRun, StopBeforeRowEndsTheRunThere)
{
    TempDir dir;
    QJsonArray files;
    for (const char* name : {"a.tif", "b.tif", "c.tif"})
        files.append(test::makeTiff(dir.file(QString::fromLatin1(name))));
    QJsonObject j = job({{"imageformat", "Extract to Multiple Single Page TIFF"},
                         {"savein", dir.path()},
                         {"tiffcompression", "CCITT G4"},
                         {"qualityslider", 80},
                         {"grayscale", true}},
                        files);
    j.insert(QStringLiteral("stop_before_row"), 2);
    const test::RunResult r = test::runJob(j, dir.path());
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("\nAll Done\nProcessing Terminated by User \n")))
        << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains(QStringLiteral("a.tif")));
    EXPECT_FALSE(r.out.contains(QStringLiteral("b.tif")));
    EXPECT_FALSE(r.out.contains(QStringLiteral("c.tif")));
}

TEST(QrvnRun, AFaultyInputIsReportedAndTheRunGoesOn)
{
    TempDir dir;
    const QString jpeg = test::writeFile(dir.file(QStringLiteral("x.jpg")), "\xff\xd8\xff\xe0 broken");
    const QString tiff = test::makeTiff(dir.file(QStringLiteral("good.tif")));
    const test::RunResult r = test::runJob(
        job({{"imageformat", "Extract to Multiple Single Page TIFF"}, {"savein", dir.path()}},
            {jpeg, tiff}),
        dir.path());
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const qsizetype error = r.out.indexOf(
        QStringLiteral("There is an error loading x.jpg. Please Check that it is not faulty.\n"
                       "x.jpg is not a Supported Image Format\n"));
    const qsizetype next = r.out.indexOf(QStringLiteral("good.tif is being Processed"));
    EXPECT_GE(error, 0) << qPrintable(r.out);
    EXPECT_GE(next, 0) << qPrintable(r.out);
    EXPECT_LT(next, error);
}

TEST(QrvnRun, RestartsOnceToLimitLibraryThreads)
{
    // Without a thread limit the driver restarts itself with one; it must run exactly once.
    TempDir dir;
    test::writeFile(dir.file(QStringLiteral("job.json")),
                    R"({"controls": {"savein": "/tmp"}, "files": []})");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QRVN_RUN_BINARY), {dir.file(QStringLiteral("job.json"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
              QStringLiteral("message: There is no file to process\n"));
}

TEST(QrvnRun, UnreadableJobsExitWithTwo)
{
    TempDir dir;
    const test::RunResult missing = [&] {
        test::RunResult r;
        QProcess p;
        p.start(QStringLiteral(QRVN_RUN_BINARY), {dir.file(QStringLiteral("nothere.json"))});
        p.waitForFinished();
        r.exitCode = p.exitCode();
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }();
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_FALSE(missing.err.isEmpty());

    const struct
    {
        const char* name;
        QJsonObject job;
    } bad[] = {
        {"unknown control", job({{"nosuchcontrol", 1}}, {})},
        {"unknown popup row", job({{"imageformat", "Extract to Nowhere"}}, {})},
        {"check box given text", job({{"grayscale", "yes"}}, {})},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        const test::RunResult r = test::runJob(c.job, dir.path());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_FALSE(r.err.isEmpty());
    }
}

}  // namespace
}  // namespace qrvn
