/*
 * Checks the steps that follow the first writing of an output file: the rewrite to 48 bits, the
 * source's dates and the source's tags. Three tests call writergb48 or keepSourceDates directly on
 * small files and compare results, bytes and dates. The two others send job rows through a
 * ConversionDriver and read what happened from the JobStatus log, the output files and the process
 * table. Both fill a snapshot and pass it to parseChoices before a driver is built on it.
 */
#include "engine/outputs/KeepDates.h"
#include "engine/outputs/PageWriter.h"
#include "engine/outputs/Rgb48Rewrite.h"
#include "engine/run/ConversionDriver.h"
#include "mainwindow/OutputModes.h"

#include "platform/metadata/Exiftool.h"

#include "support/ExiftoolTags.h"
#include "support/FileChecks.h"
#include "support/FileSizeLimit.h"
#include "support/StageHarness.h"
#include "support/TestSupport.h"
#include "support/TiffChecks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

TEST(PostWriteSteps, TheSourceDateKeptAfterTheRewriteSurvives)
{
    const test::TempDir dir;
    test::TiffOptions twoPages;
    twoPages.pages = 2;
    const QString path = test::makeTiff(dir.file(QStringLiteral("out.tif")), twoPages);
    // The 900 ms matter: the comparison at the end is exact, so a date cut to whole seconds would
    // fail.
    const QDateTime sourceModified(QDate(2003, 4, 5), QTime(6, 7, 8, 900));

    // The rewrite must come first. Writing a file renews its modification time, so a date set
    // earlier would be lost.
    EXPECT_EQ(writergb48(path).outcome, platform::Rgb48Rewriter::Outcome::Rewritten);
    const KeptDates kept =
        keepSourceDates(path, QDateTime(QDate(2001, 1, 1), QTime(0, 0)), sourceModified);

    EXPECT_TRUE(kept.modified);
    // A valid creation date was passed as well, yet it is reported as not kept: Linux has no call
    // that sets a file's birth time.
    EXPECT_FALSE(kept.created);
    EXPECT_EQ(QFileInfo(path).lastModified(), sourceModified);
}

TEST(PostWriteSteps, KeepDatesSkipsADateThatIsNotKnown)
{
    const test::TempDir dir;
    const QString path = test::writeFile(dir.file(QStringLiteral("out.tif")), "x");
    const QDateTime before = QFileInfo(path).lastModified();
    // A default QDateTime is null, which stands for an unknown date. Nothing may be set from it,
    // so the file's own time has to stay.
    EXPECT_FALSE(keepSourceDates(path, QDateTime(), QDateTime()).modified);
    EXPECT_EQ(QFileInfo(path).lastModified(), before);
}

TEST(PostWriteSteps, AFailedRewriteIsAResultAndLeavesTheFileAMissingOneIsLeftAlone)
{
    const test::TempDir dir;
    // The length 8 is needed because the header holds zero bytes; without it the array would end
    // after "MM". The header puts the first directory at offset 8, where the filler begins, so its
    // entry count reads 0x7f7f, or 32639 entries, far more than 100 bytes can hold.
    const QString corrupt =
        test::writeFile(dir.file(QStringLiteral("corrupt.tif")),
                        QByteArray("MM\0*\0\0\0\x08", 8) + QByteArray(100, '\x7f'));
    const QByteArray before = test::fileBytes(corrupt);

    const platform::Rgb48Rewriter::Result failed = writergb48(corrupt);
    EXPECT_EQ(failed.outcome, platform::Rgb48Rewriter::Outcome::Failed);
    EXPECT_FALSE(failed.message.isEmpty());
    EXPECT_EQ(test::fileBytes(corrupt), before);

    EXPECT_EQ(writergb48(dir.file(QStringLiteral("missing.tif"))).outcome,
              platform::Rgb48Rewriter::Outcome::Missing);
    // The listing also shows that the failed rewrite left no temporary file behind and that
    // missing.tif was not created.
    EXPECT_EQ(test::folderEntries(dir.path()), QStringList{QStringLiteral("corrupt.tif")});
}

// A 48-bit rewrite that cannot be written (its file would grow past what the disk takes)
// is a line of the log: the file stays as written and the run goes on with the next one.
TEST(PostWriteSteps, AFailedRewriteIsLoggedAndTheRunGoesOn)
{
    const test::TempDir in;
    test::TiffOptions large;  // 720 KB of 8-bit RGB, twice that in 48 bits
    large.width = 600;
    large.height = 400;
    test::makeTiff(in.file(QStringLiteral("big.tif")), large);
    test::makeTiff(in.file(QStringLiteral("small.tif")));
    JobTable table;
    for (const QString& name : {QStringLiteral("big.tif"), QStringLiteral("small.tif")})
        table.appendRow(test::jobRow(name, 1, in.path()));

    // One output mode and the files expected from it. In the merged mode both inputs share one
    // file, so no later file exists to show that the run went on, and `saved` is empty.
    const struct Case
    {
        const char* label;
        QString mode;
        const char* failed;  // the file whose rewrite fails
        const char* saved;   // the file written after it, or ""
    } cases[] = {
        {"single pages", outputmode::SinglePageTiff, "big.TIF", "small.TIF"},
        {"one file per input", outputmode::OneFileOneMultipageTiff, "big.TIF", "small.TIF"},
        {"merged", outputmode::MergeMultipageTiff, "All.tif", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const test::TempDir out;
        ConversionSnapshot snapshot;
        snapshot.mimageformat = c.mode;
        snapshot.msavein = out.path() + QLatin1Char('/');
        // Without compression the file sizes follow from the pixel counts, which the limit below
        // depends on.
        snapshot.mtiffcompression = TiffCompression::None;
        snapshot.mcolordepth48 = true;
        snapshot.mzoomfactor = 1;
        snapshot.mresizingmethod = QStringLiteral("As Is");
        snapshot.mjpegcolorspace = QStringLiteral("Color");
        snapshot.mcombinefilename = QStringLiteral("All.tif");
        snapshot.mmultitiffilename = QStringLiteral("All.tif");
        parseChoices(snapshot);
        EngineEnvironment env;
        JobStatus status;
        {
            // The limit is 1,048,576 bytes. The 600 x 400 x 3 = 720,000 bytes of 8-bit pixels fit
            // below it, the 1,440,000 bytes of the 48-bit form do not, so the first write succeeds
            // and the rewrite fails. Declared before the driver, the limit outlives it, and both
            // are gone before the outputs are read.
            const test::FileSizeLimit limit(1024 * 1024);
            ConversionDriver driver(snapshot, table, status, env);
            driver.processall();
        }
        const QString log = status.texttoadd();
        const QString failed = QString::fromLatin1(c.failed);
        EXPECT_TRUE(log.contains(QStringLiteral("Unable to Save ") + failed +
                                 QStringLiteral(": the 48-bit rewrite failed")))
            << qPrintable(log);
        // A file whose rewrite failed must not be reported as saved too, although its 8-bit form
        // is on disk.
        EXPECT_FALSE(log.contains(savedLine(failed))) << qPrintable(log);
        EXPECT_FALSE(log.contains(QStringLiteral("unexpected error"))) << qPrintable(log);
        const QList<test::TiffDirectory> kept = test::tiffDirectories(out.file(failed));
        // Stops the test here, since first() must not be called on an empty list.
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(kept.first().bitsPerSample, 8);

        if (*c.saved == '\0')
            continue;
        const QString saved = QString::fromLatin1(c.saved);
        EXPECT_TRUE(log.contains(savedLine(saved))) << qPrintable(log);
        const QList<test::TiffDirectory> rewritten = test::tiffDirectories(out.file(saved));
        ASSERT_EQ(rewritten.size(), 1);
        // 16 bits in each of 3 samples make the 48 bits, so the rewrite still worked for the file
        // after the failed one.
        EXPECT_EQ(rewritten.first().bitsPerSample, 16);
        EXPECT_EQ(rewritten.first().samplesPerPixel, 3);
    }
}

// The processes this one has started and not yet reaped.
QList<qint64> childProcesses()
{
    QList<qint64> children;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // A process can end between the listing and this open, and some folders in /proc belong to
        // no process; both are passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QString text = QString::fromLatin1(stat.readAll());
        // Starts two characters after the last parenthesis. "812 (my (app)) S 640 1" gives "S 640
        // 1", so field 0 is the state and field 1 the parent's id.
        const QStringList fields =
            text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        // An empty read splits into a single empty field, so the size is checked before field 1 is
        // used.
        if (fields.size() > 1 && fields.at(1) == self)
            children << entry.toLongLong();
    }
    return children;
}

// A run that copies its sources' tags does so through exiftool processes of its own,
// which serve all its files and are gone when the run has ended.
TEST(PostWriteSteps, TheRunsExiftoolCopiesEverySourcesTagsAndEndsWithTheRun)
{
    if (!test::haveExiftool())
        GTEST_SKIP() << "exiftool is needed to tag the sources";
    const test::TempDir in;
    const test::TempDir out;
    JobTable table;
    const platform::Exiftool tool{QStringLiteral("/usr/bin/exiftool")};
    // Each source gets a Make of its own, so tags copied from the wrong file would show. Six files
    // on three threads give the copies a chance to overlap, and the blank in the names tests how
    // paths are passed on.
    for (int i = 1; i <= 6; ++i) {
        const QString name = QStringLiteral("photo %1.jpg").arg(i);
        test::makeImage(in.file(name), 40, 30, "JPEG");
        ASSERT_TRUE(
            tool.writeTags(in.file(name), {QStringLiteral("-Make=Camera %1").arg(i)}).written());
        table.appendRow(test::jobRow(name, 1, in.path()));
    }
    ConversionSnapshot snapshot;
    snapshot.mimageformat = outputmode::SinglePageJpeg;
    snapshot.msavein = out.path() + QLatin1Char('/');
    snapshot.msinglenameformat = QStringLiteral("{Filename}");
    snapshot.mzeropadding = 1;
    snapshot.mquality = 80;
    snapshot.mjpegcolorspace = QStringLiteral("Color");
    snapshot.mincludeexif = true;
    parseChoices(snapshot);
    EngineEnvironment env;
    env.softwareText = QStringLiteral("Quorvane v5.1.9");
    JobStatus status;
    // Taken after the sources are tagged and before the driver exists, so children that were
    // already there do not count against the run.
    const QList<qint64> before = childProcesses();
    {
        ConversionDriver driver(snapshot, table, status, env);
        driver.setThreadCount(3);
        driver.processall();
    }

    EXPECT_EQ(childProcesses(), before);
    for (int i = 1; i <= 6; ++i) {
        const QString output = out.file(QStringLiteral("photo %1.JPG").arg(i));
        SCOPED_TRACE(output.toStdString());
        const QJsonObject tags = test::exiftoolTags(output);
        EXPECT_EQ(test::tagText(tags, QStringLiteral("IFD0:Make")),
                  QStringLiteral("Camera %1").arg(i));
        // This tag comes from the environment's text, not from the source, where the test wrote
        // only Make.
        EXPECT_EQ(test::tagText(tags, QStringLiteral("XMP-xmp:CreatorTool")), env.softwareText);
    }
}

}  // namespace
}  // namespace qrvn
