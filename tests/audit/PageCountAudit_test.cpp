/*
 * Checks the page count audit from its small parts up to a whole run. The text helpers for sizes,
 * CSV lines and the default report name come first, then the colour count of single files. After
 * them thewholeauditcountprocess walks a job's list, writes the report and gathers its messages in
 * a JobStatus. The last test starts an audit through AuditController, with a recording opener in
 * place of a real one. The expected report is built with the audit's own csvLine, so a fault in
 * the quoting shows in the csvLine test and not in the report test.
 */
#include "audit/AuditController.h"
#include "audit/AuditReport.h"
#include "audit/ColorCount.h"
#include "audit/FileSizeText.h"
#include "audit/PageCountAudit.h"
#include "audit/ReportOpener.h"
#include "engine/context/WorkerResources.h"
#include "inputlist/ConversionList.h"
#include "jobs/JobStatus.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/Controls.h"
#include "mainwindow/ListModel.h"
#include "platform/system/FileDates.h"
#include "support/FileChecks.h"
#include "support/FileSizeLimit.h"
#include "support/ImageFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPainter>

using namespace qrvn;
using namespace Qt::StringLiterals;
using qrvn::test::TempDir;

namespace {

TEST(FileSizeText, RangesAndTheirRounding)
{
    // The unit is picked from the byte count before rounding, so a value just under a limit keeps
    // the smaller unit: 1048575 bytes is 1023.999 KB and reads "1024 KB", not "1.0 MB". KB values
    // go to the nearest whole number (1535 gives 1, 1536 gives 2), MB has one decimal and GB two.
    const struct
    {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 Bytes"},          {1023, "1023 Bytes"},
        {1024, "1 KB"},          {1535, "1 KB"},
        {1536, "2 KB"},          {1048575, "1024 KB"},
        {1048576, "1.0 MB"},     {1073741823, "1024.0 MB"},
        {1073741824, "1.00 GB"}, {5368709120, "5.00 GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatfilesize(c.bytes), QString::fromLatin1(c.text));
    }
}

TEST(AuditReport, FieldsAreQuotedAndKeptAsGiven)
{
    // A quote inside a field is doubled, fields that begin with =, +, - or @ get no prefix, an
    // empty field still gets its pair of quotes, and the line ends in a bare line feed.
    EXPECT_EQ(AuditReport::csvLine({u"a\"b"_s, u"=SUM(A1)"_s, u"+1"_s, u"-2"_s, u"@x"_s, {}}),
              QByteArray("\"a\"\"b\",\"=SUM(A1)\",\"+1\",\"-2\",\"@x\",\"\"\n"));
}

TEST(AuditReport, DefaultNameHoldsNoSeparators)
{
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 0));
    // Locales differ in the separators they put in a date and time, and a slash or colon cannot
    // stand in a file name everywhere. The UK case below fixes the replacements: 07/03/2026 09:05
    // becomes 07-03-2026 09.05.
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        const QString name = AuditReport::defaultFileName(when, locale);
        EXPECT_TRUE(name.startsWith(u"Export "));
        EXPECT_TRUE(name.endsWith(u".csv"));
        for (QChar banned : {u'/', u':', u','})
            EXPECT_FALSE(name.contains(banned)) << name.toStdString();
    }
    EXPECT_EQ(AuditReport::defaultFileName(when, QLocale(QLocale::English, QLocale::UnitedKingdom)),
              u"Export 07-03-2026 09.05.csv"_s);
}

QString twoPagePdf(const QString& path)
{
    // One page gets a red square and the other a black one, so the file counts as one colour page
    // and one mono page.
    return test::makePdf(path, 2, [](QPainter& painter, int page) {
        painter.fillRect(QRectF(50, 50, 200, 200), page == 1 ? Qt::red : Qt::black);
    });
}

TEST(ColorCount, CountsByTheKindTheExtensionNames)
{
    TempDir dir;
    test::JpegFixture grayJpeg;
    grayJpeg.colour = test::JpegFixture::Colour::Gray;
    test::PngFixture grayAlphaPng;
    grayAlphaPng.colour = test::PngFixture::Colour::GrayAlpha;
    test::PngFixture grayPng;
    grayPng.colour = test::PngFixture::Colour::Gray;
    test::TiffOptions rgbTiff;
    rgbTiff.pages = 2;
    test::TiffOptions bilevelTiff;
    bilevelTiff.bitsPerSample = 1;
    bilevelTiff.samplesPerPixel = 1;
    // The counts are pages, so the two-page RGB TIFF gives 2. A gray PNG with an alpha channel
    // counts as colour while the same gray without alpha is mono, and a file of another type gives
    // zeros, not a failure.
    const struct
    {
        const char* name;
        QString path;
        qint64 colour;
        qint64 mono;
    } cases[] = {
        {"gray jpeg", test::makeJpeg(dir.file(u"g.jpg"_s), grayJpeg), 0, 1},
        {"rgb jpeg in capitals", test::makeJpeg(dir.file(u"c.JPG"_s)), 1, 0},
        {"gray png", test::makePng(dir.file(u"g.png"_s), grayPng), 0, 1},
        {"gray-alpha png", test::makePng(dir.file(u"ga.png"_s), grayAlphaPng), 1, 0},
        {"rgb tiff", test::makeTiff(dir.file(u"c.tif"_s), rgbTiff), 2, 0},
        {"bilevel tiff", test::makeTiff(dir.file(u"b.tiff"_s), bilevelTiff), 0, 1},
        {"pdf", twoPagePdf(dir.file(u"p.pdf"_s)), 1, 1},
        {"other", test::writeFile(dir.file(u"x.txt"_s), "text"), 0, 0},
    };
    WorkerResources resources;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<colorcount> count = getfilecolorcount(c.path, {}, resources);
        ASSERT_TRUE(count);
        // The cmyk field holds the colour pages, RGB ones included, and gray holds the mono ones.
        EXPECT_EQ(count->cmyk, c.colour);
        EXPECT_EQ(count->gray, c.mono);
        EXPECT_EQ(count->blank, 0);
    }
    // A PDF that cannot be read gives no value at all, which a caller can tell apart from the
    // zeros of an uncounted type.
    test::writeFile(dir.file(u"bad.pdf"_s), "not a pdf");
    EXPECT_FALSE(getfilecolorcount(dir.file(u"bad.pdf"_s), {}, resources));
}

// The report of a made list, byte for byte, with fixed dates and a fixed locale.
TEST(PageCountAudit, ReportBytesForAMadeList)
{
    TempDir dir;
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    const QDateTime modified(QDate(2024, 3, 7), QTime(9, 5, 0));
    const QDateTime accessed(QDate(2024, 4, 1), QTime(17, 30, 0));
    twoPagePdf(dir.file(u"scan \"one\".pdf"_s));
    test::PngFixture grayPng;
    grayPng.colour = test::PngFixture::Colour::Gray;
    test::makePng(dir.file(u"=cmd.png"_s), grayPng);
    test::writeFile(dir.file(u"notes.doc"_s), QByteArray(1536, 'x'));
    test::writeFile(dir.file(u"broken.jpg"_s), "no jpeg");
    const QStringList listed{u"scan \"one\".pdf"_s, u"=cmd.png"_s, u"notes.doc"_s};
    for (const QString& name : listed + QStringList{u"broken.jpg"_s}) {
        // The dates are set once the files are complete, since a later write would move the
        // modified time.
        ASSERT_TRUE(platform::FileDates::setModified(dir.file(name), modified));
        ASSERT_TRUE(platform::FileDates::setAccessed(dir.file(name), accessed));
    }

    AuditJob job;
    job.locale = locale;
    job.countfilename = dir.file(u"report.csv"_s);
    test::writeFile(job.countfilename, "an earlier report");
    // gone.pdf is never created and broken.jpg holds no JPEG; each stands between good files, so
    // the run has to carry on past a failure to reach the next row.
    job.acountlist = {
        {listed[0], dir.path(), u"2"_s, {}}, {u"gone.pdf"_s, dir.path(), u"3"_s, {}},
        {listed[1], dir.path(), u"1"_s, {}}, {u"broken.jpg"_s, dir.path(), u"1"_s, {}},
        {listed[2], dir.path(), u"1"_s, {}},
    };
    JobStatus status;
    ASSERT_TRUE(thewholeauditcountprocess(job, status));

    const struct
    {
        // An empty size is worked out from the file itself, as the size of a generated PDF or PNG
        // is not fixed here. notes.doc is written with 1536 bytes, hence the literal "2 KB".
        QString pages, colour, mono, size, type;
    } expected[] = {
        {u"2"_s, u"1"_s, u"1"_s, {}, u"PDF"_s},
        {u"1"_s, u"0"_s, u"1"_s, {}, u"PNG"_s},
        {u"1"_s, u"0"_s, u"0"_s, u"2 KB"_s, u"Unknown"_s},
    };
    QByteArray report = AuditReport::csvLine(AuditReport::headerFields());
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.file(listed[i]);
        const QString size =
            expected[i].size.isEmpty() ? formatfilesize(QFileInfo(path).size()) : expected[i].size;
        // The creation time is read back from the file because the test sets only the modified and
        // accessed ones.
        report += AuditReport::csvLine(
            {listed[i], expected[i].pages, expected[i].colour, expected[i].mono, size,
             expected[i].type, u"07/03/2024 09:05"_s, u"01/04/2024 17:30"_s,
             AuditReport::dateTimeText(platform::FileDates::read(path).created, locale), path});
    }
    EXPECT_EQ(test::fileBytes(job.countfilename), report);
    // Messages stand newest first: the closing line, then broken.jpg (fourth in the list), then
    // gone.pdf (second). Neither failed file has a row in the report.
    EXPECT_EQ(status.texttoadd(),
              u"Audit Count Completed. The Page Count Audit File is saved as "_s +
                  job.countfilename + u"\nUnable to Open "_s + dir.file(u"broken.jpg"_s) + u"\n"_s +
                  dir.file(u"gone.pdf"_s) + u" Not Found\n"_s);
    // Failed files count as progress too: 3 rows and 2 failures make 5.
    EXPECT_EQ(status.nowvalue(), 5);
}

TEST(PageCountAudit, AReportThatCannotBeWrittenEndsTheRunWithALine)
{
    TempDir dir;
    AuditJob job;
    job.countfilename = dir.file(u"missing folder/report.csv"_s);
    job.acountlist = {{u"x.txt"_s, dir.path(), u"1"_s, {}}};
    JobStatus status;
    EXPECT_FALSE(thewholeauditcountprocess(job, status));
    // Only the start is compared, because the reason after the colon is not fixed by this test.
    EXPECT_TRUE(status.texttoadd().startsWith(u"Unable to Write the Page Count Audit File "_s +
                                              job.countfilename + u": "_s));
    EXPECT_FALSE(QFileInfo::exists(job.countfilename));
}

TEST(PageCountAudit, AReportTheDiskHasNoRoomForIsNamedAndTheEarlierOneKept)
{
    TempDir dir;
    AuditJob job;
    job.countfilename = dir.file(u"report.csv"_s);
    test::writeFile(job.countfilename, "an earlier report");
    job.acountlist = {{u"gone.pdf"_s, dir.path(), u"1"_s, {}}};
    JobStatus status;
    {
        // The inner scope lifts the limit before the checks. The list yields no row, so the header
        // line alone has to go over the 10 bytes.
        const test::FileSizeLimit limit(10);
        EXPECT_FALSE(thewholeauditcountprocess(job, status));
    }
    // The write failure stands above the Not Found line, so the list was walked before the failure
    // was reported.
    EXPECT_EQ(status.texttoadd(), u"Unable to Write the Page Count Audit File "_s +
                                      job.countfilename + u": "_s + test::FileSizeLimit::reason() +
                                      u"\n"_s + dir.file(u"gone.pdf"_s) + u" Not Found\n"_s);
    EXPECT_EQ(test::fileBytes(job.countfilename), QByteArray("an earlier report"));
    // A failed write must leave no partial or temporary file beside the earlier report.
    EXPECT_EQ(test::folderEntries(dir.path()), QStringList{u"report.csv"_s});
}

class RecordingOpener : public ReportOpener
{
public:
    void openReport(const QString& path) override { opened << path; }
    QStringList opened;
};

TEST(AuditController, RunsOnItsHostAndOpensTheReport)
{
    TempDir dir;
    std::unique_ptr<ControlModel> controls =
        std::unique_ptr<ControlModel>(ControlModel::createMainWindow());
    ConversionList list(*controls);
    AuditController audit(*controls, list);
    RecordingOpener opener;
    audit.setReportOpener(&opener);
    QStringList messages;
    QObject::connect(&audit, &AuditController::messageBox,
                     [&](const QString& text, const QString&) { messages << text; });

    // An empty list is refused before a run starts, and the reason arrives through the messageBox
    // signal.
    EXPECT_FALSE(audit.dopagecountaudit(dir.file(u"r.csv"_s)));
    EXPECT_EQ(messages, QStringList{u"The File List is Empty"_s});

    test::writeFile(dir.file(u"a.txt"_s), "a");
    list.model().appendRow({u"a.txt"_s, u"1"_s, {}, {}, {}, {}, {}, {}, {}, dir.path()});
    controls->text(controlname::statustext).setText(u"earlier line"_s);
    ASSERT_TRUE(audit.dopagecountaudit(dir.file(u"r.csv"_s)));
    // A second audit is refused while the first is active, so other.csv must not appear.
    EXPECT_FALSE(audit.dopagecountaudit(dir.file(u"other.csv"_s)));
    EXPECT_TRUE(controls->control(controlname::ProgressWheel1).isVisible());
    // Nothing waits after this, so opening the report, hiding the wheel and updating the status
    // text must be finished by the time runActive() turns false.
    ASSERT_TRUE(test::waitUntil([&] { return !audit.runActive(); }));

    EXPECT_EQ(opener.opened, QStringList{dir.file(u"r.csv"_s)});
    EXPECT_FALSE(controls->control(controlname::ProgressWheel1).isVisible());
    // The run's text goes above what the status box already held.
    EXPECT_EQ(controls->text(controlname::statustext).text(),
              u"Audit Count Completed. The Page Count Audit File is saved as "_s +
                  dir.file(u"r.csv"_s) + u"\nearlier line"_s);
    EXPECT_FALSE(QFileInfo::exists(dir.file(u"other.csv"_s)));
}

}  // namespace
