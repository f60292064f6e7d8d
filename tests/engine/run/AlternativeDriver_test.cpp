#include "engine/run/ConversionDriver.h"

#include "mainwindow/OutputModes.h"
#include "platform/system/FileDates.h"
#include "support/FileChecks.h"
#include "support/StageHarness.h"
#include "support/TestSupport.h"
#include "support/TiffChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace qrvn {
namespace {

using test::TempDir;

// What a run leaves behind that a user can see.
struct Outcome
{
    QString log;
    QString errors;
    qint64 nowvalue = 0;
    std::map<QString, QByteArray> files;
};

// The live driver and `processallorg` on the same rows, made by each test.
class AlternativeDriver : public ::testing::Test
{
protected:
    AlternativeDriver()
    {
        snapshot = test::runSnapshot(150, TiffCompression::Lzw);
        snapshot.mtextalignment = QStringLiteral("None");
        snapshot.mwatermarkalignment = QStringLiteral("None");
        env.softwareText = QStringLiteral("Quorvane v5.1.9");
    }

    void addRow(const QString& name, int pages, const QString& range = QString())
    {
        table.appendRow(test::jobRow(name, pages, inputs.path(), range));
    }

    // Runs the live driver or `processallorg` into `out`.
    Outcome run(bool alternative, const TempDir& out)
    {
        ConversionSnapshot s = snapshot;
        s.msavein = out.path() + QLatin1Char('/');
        parseChoices(s);
        JobStatus status;
        if (alternative) {
            processallorg(s, table, status, env, 2);
        } else {
            ConversionDriver driver(s, table, status, env);
            driver.setThreadCount(2);
            driver.processall();
        }
        Outcome outcome;
        outcome.log = status.texttoadd();
        outcome.errors = status.errorlist();
        outcome.nowvalue = status.nowvalue();
        outcome.files = test::folderFingerprints(out.path());
        return outcome;
    }

    // Both forms on the same rows, each into a folder of its own.
    struct Both
    {
        TempDir liveOut;
        TempDir alternativeOut;
        Outcome live;
        Outcome alternative;
    };
    std::unique_ptr<Both> runBoth()
    {
        auto both = std::make_unique<Both>();
        both->live = run(false, both->liveOut);
        both->alternative = run(true, both->alternativeOut);
        return both;
    }

    TempDir inputs;
    JobTable table;
    ConversionSnapshot snapshot;
    EngineEnvironment env;
};

// Pictures that need no resizing, colour change or kept date come out of both forms the
// same, file for file and line for line, stamps included.
TEST_F(AlternativeDriver, PictureInputsGiveTheLiveOutputsAndLogInEveryImageMode)
{
    test::TiffOptions tiff;
    tiff.pages = 3;
    tiff.width = 120;
    tiff.height = 90;
    test::makeTiff(inputs.file(QStringLiteral("scan.tif")), tiff);
    test::makeImage(inputs.file(QStringLiteral("photo.png")), 90, 70, "PNG", QColor(20, 120, 200));
    test::makeImage(inputs.file(QStringLiteral("shot.jpg")), 80, 60, "JPEG", QColor(200, 60, 20));
    addRow(QStringLiteral("scan.tif"), 3, QStringLiteral("3-1"));
    addRow(QStringLiteral("photo.png"), 1);
    addRow(QStringLiteral("shot.jpg"), 1);
    snapshot.mtextcaption = QStringLiteral("Draft");
    snapshot.mtextalignment = QStringLiteral("Top Left");
    snapshot.mtextappearon = QStringLiteral("Every Page");
    snapshot.mtextsize = 12;
    snapshot.mtextfonttype = QStringLiteral("Nimbus Sans");
    snapshot.mwatermarkalignment = QStringLiteral("Bottom Right");
    snapshot.mwatermarkappearon = QStringLiteral("Odd Pages");
    env.watermark = test::solidPage(20, 10, QColor(0, 160, 0));

    const QString modes[] = {outputmode::SinglePageTiff, outputmode::SinglePageJpeg,
                             outputmode::SinglePagePng, outputmode::MergeMultipageTiff,
                             outputmode::OneFileOneMultipageTiff};
    for (const QString& mode : modes) {
        SCOPED_TRACE(mode.toStdString());
        snapshot.mimageformat = mode;
        const std::unique_ptr<Both> both = runBoth();
        const Outcome& live = both->live;
        const Outcome& alternative = both->alternative;
        ASSERT_FALSE(live.files.empty()) << qPrintable(live.log);
        EXPECT_EQ(alternative.log, live.log);
        EXPECT_EQ(alternative.errors, live.errors);
        EXPECT_EQ(alternative.nowvalue, live.nowvalue);
        EXPECT_EQ(alternative.files, live.files);
    }
}

// `processallorg` clears a stop asked for before it starts.
TEST_F(AlternativeDriver, AStopAskedForBeforeTheRunHasNoEffect)
{
    for (const char* name : {"a.tif", "b.tif"}) {
        test::makeTiff(inputs.file(QString::fromLatin1(name)));
        addRow(QString::fromLatin1(name), 1);
    }
    snapshot.mimageformat = outputmode::SinglePageTiff;
    TempDir out;
    ConversionSnapshot s = snapshot;
    s.msavein = out.path() + QLatin1Char('/');
    parseChoices(s);
    JobStatus status;
    status.setPleasestop(true);
    processallorg(s, table, status, env);
    EXPECT_EQ(test::folderEntries(out.path()), (QStringList{"a.TIF", "b.TIF"}));
    EXPECT_FALSE(status.texttoadd().contains(QStringLiteral("Terminated")));
}

// An input that cannot be loaded is logged alike; only the live form lists it.
TEST_F(AlternativeDriver, AnInputThatCannotBeLoadedIsListedByTheLiveFormOnly)
{
    test::writeFile(inputs.file(QStringLiteral("broken.jpg")), "\xff\xd8\xff\xe0 nothing");
    test::makeTiff(inputs.file(QStringLiteral("scan.tif")));
    addRow(QStringLiteral("broken.jpg"), 1);
    addRow(QStringLiteral("scan.tif"), 1);
    snapshot.mimageformat = outputmode::SinglePageTiff;
    const std::unique_ptr<Both> both = runBoth();
    const Outcome& live = both->live;
    const Outcome& alternative = both->alternative;
    EXPECT_EQ(live.errors, QLatin1Char('\n') + inputs.path() + QStringLiteral("/broken.jpg"));
    EXPECT_EQ(alternative.errors, QString());
    EXPECT_EQ(alternative.log, live.log);
    EXPECT_EQ(alternative.files, live.files);
    EXPECT_EQ(alternative.nowvalue, 2);
}

// "Keep Dates" gives outputs their source's date in the live form only.
TEST_F(AlternativeDriver, OnlyTheLiveFormKeepsDates)
{
    const QString source = test::makeTiff(inputs.file(QStringLiteral("scan.tif")));
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    ASSERT_TRUE(platform::FileDates::setModified(source, old));
    addRow(QStringLiteral("scan.tif"), 1);
    snapshot.mimageformat = outputmode::SinglePageTiff;
    snapshot.mkeepdates = true;
    for (const bool alternative : {false, true}) {
        SCOPED_TRACE(alternative ? "alternative" : "live");
        TempDir out;
        run(alternative, out);
        const QFileInfo written(out.file(QStringLiteral("scan.TIF")));
        ASSERT_TRUE(written.isFile());
        EXPECT_EQ(written.lastModified() == old, !alternative);
    }
}

// A PDF page: rendered at the run's resolution, or one pixel per point and stamped with
// 72 dpi.
TEST_F(AlternativeDriver, PdfPagesKeepTheirPointSizeInTheAlternativeForm)
{
    test::makePdf(inputs.file(QStringLiteral("doc.pdf")), 2);
    addRow(QStringLiteral("doc.pdf"), 2, QStringLiteral("2"));
    snapshot.mimageformat = outputmode::SinglePageJpeg;
    const struct
    {
        bool alternative;
        QSize size;
    } rows[] = {{false, {1275, 1650}}, {true, {612, 792}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.alternative ? "alternative" : "live");
        TempDir out;
        const Outcome outcome = run(row.alternative, out);
        QImageReader reader(out.file(QStringLiteral("doc 02.JPG")));
        EXPECT_EQ(reader.size(), row.size) << qPrintable(outcome.log);
    }
}

// The text mode: the page texts on lines of their own and the file named by its name, or
// run together and named by its full path.
TEST_F(AlternativeDriver, TextFilesByProfile)
{
    test::makePdf(inputs.file(QStringLiteral("doc.pdf")), 2);
    addRow(QStringLiteral("doc.pdf"), 2);
    snapshot.mimageformat = outputmode::TextFiles;
    const std::unique_ptr<Both> both = runBoth();
    const Outcome& live = both->live;
    const Outcome& alternative = both->alternative;
    const QString liveFile = both->liveOut.file(QStringLiteral("doc.TXT"));
    const QString alternativeFile = both->alternativeOut.file(QStringLiteral("doc.TXT"));
    EXPECT_TRUE(live.log.startsWith(QStringLiteral("doc.TXT has been Saved\n")))
        << qPrintable(live.log);
    EXPECT_TRUE(alternative.log.startsWith(alternativeFile + QStringLiteral(" has been Saved\n")))
        << qPrintable(alternative.log);

    const QString liveText = QString::fromUtf8(test::fileBytes(liveFile));
    const QString alternativeText = QString::fromUtf8(test::fileBytes(alternativeFile));
    const qsizetype second = alternativeText.indexOf(QStringLiteral("Page 2"));
    ASSERT_GT(second, 0) << qPrintable(alternativeText);
    // The first page's text runs straight into the second's.
    EXPECT_NE(alternativeText.at(second - 1), QLatin1Char('\n'));
    QString separated = alternativeText;
    separated.insert(second, QLatin1Char('\n'));
    EXPECT_EQ(liveText, separated);
}

}  // namespace
}  // namespace qrvn
