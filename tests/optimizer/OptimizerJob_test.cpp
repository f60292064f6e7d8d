/*
 * Runs processall1 on generated PDFs and inspects what it writes: size, picture encoding, page
 * contents, version, dates and encryption. Most cases go through snapshotFor for the settings and
 * optimize for the run, which returns the log and the finished rows together. The log has its
 * newest line first, while the rows keep table order. A new size of one space means that the row
 * gave no result.
 */
#include "optimizer/OptimizerJob.h"

#include "jobs/JobStatus.h"
#include "optimizer/OptimizerFileSize.h"
#include "optimizer/OptimizerProgress.h"
#include "platform/system/FileDates.h"
#include "support/FileSizeLimit.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using test::TempDir;

// A Letter page of text, vector art and a 900 x 600 photo-like picture shown at 300 x 200
// points (216 dpi), stored without loss (Flate).
QString mixedPdf(const QString& path)
{
    QImage picture(900, 600, QImage::Format_RGB32);
    // The fixed seed draws the same noise on each run, so file sizes can be compared between
    // levels and between runs.
    QRandomGenerator noise(11);
    for (int y = 0; y < picture.height(); ++y) {
        // The RGB32 format stores one 32-bit QRgb per pixel, which is what lets a scan line be
        // written as an array of them.
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // Red steps every three pixels and green every two rows, while blue is noise from 96 to
        // 191. The noise packs badly without loss, so turning the picture into a JPEG makes the
        // file clearly smaller.
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgb((x / 3) % 256, (y / 2) % 256, 96 + int(noise.bounded(96)));
    }
    return test::makePdf(path, 1, [&](QPainter& painter, int) {
        // Asks for the picture to be stored without loss; the level test needs a source that is
        // not a JPEG already.
        painter.setRenderHint(QPainter::LosslessImageRendering);
        painter.setFont(QFont(QStringLiteral("Helvetica"), 11));
        for (int line = 0; line < 12; ++line)
            painter.drawText(54, 60 + line * 14,
                             QStringLiteral("Line %1 of the invoice text").arg(line));
        QPainterPath curve;
        curve.moveTo(54, 300);
        curve.cubicTo(150, 220, 300, 380, 540, 300);
        painter.setPen(QPen(Qt::blue, 2));
        painter.drawPath(curve);
        painter.fillRect(QRectF(54, 320, 120, 40), QColor(200, 40, 40));
        painter.drawImage(QRectF(54, 400, 300, 200), picture);
    });
}

// Gives an empty array when the file cannot be opened, so a comparison with known contents fails
// instead of the read.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// By default the version stays as it is (choice 0) and the dates are not carried over.
OptimizerSnapshot snapshotFor(const QString& folder, qint64 level, qint64 version = 0,
                              bool dates = false)
{
    return OptimizerSnapshot{folder, level, version, dates};
}

// What one run reports: the log, and for each row its number and the text for its new size.
struct Outcome
{
    QString log;
    std::vector<OptimizerProgress::FinishedRow> rows;
};

// The password list may be shorter than the paths, as value() gives an empty string past its end.
// With three passwords for four files, the fourth row simply has none.
Outcome optimize(const OptimizerSnapshot& snapshot, const QStringList& paths,
                 const QStringList& passwords = {})
{
    JobTable table;
    for (int row = 0; row < paths.size(); ++row)
        table.appendRow({paths[row], passwords.value(row)});
    JobStatus status;
    OptimizerProgress progress;
    // The call works through the whole table before it returns, so the log and the finished rows
    // can be read straight after it.
    processall1(snapshot, table, status, progress);
    return {status.texttoadd(), progress.takeFinished()};
}

// Hidden files are included so that leftovers show. The order is by name with capitals first,
// which puts "Compressed_a.pdf" before "a.pdf".
QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(OptimizerJob, EachLevelCompressesAsItSays)
{
    TempDir dir;
    const QString source = mixedPdf(dir.file(QStringLiteral("mixed.pdf")));
    const QList<QStringList> sourceImages = test::pdfImageList(source);
    ASSERT_EQ(sourceImages.size(), 1);
    // Field 8 of a picture's entry is its encoding. If the source were a JPEG already, finding one
    // in the output would prove nothing.
    ASSERT_NE(sourceImages[0][8], QStringLiteral("jpeg"));
    const QList<QByteArray> sourceContents = test::pdfPageContents(source);
    const struct
    {
        qint64 level;
        bool copy;     // the result is the source's bytes
        bool shrinks;  // smaller than the level before: its JPEG quality is lower
    } cases[] = {
        {0, true, false},  {1, false, false}, {2, false, false}, {3, false, false},
        {4, false, false}, {5, false, false}, {6, false, true},  {7, false, true},
        {8, false, true},  {9, false, true},
    };
    // Holds the size of the last level that was optimized. Level 0 leaves the loop early and does
    // not set it, and levels 1 to 5 set it without being compared, so level 6 is the first one
    // measured, against level 5.
    qint64 previous = QFileInfo(source).size() + 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Each level writes into its own folder, so no result meets the file of the level before.
        const QString folder = dir.file(QStringLiteral("level%1").arg(c.level));
        const Outcome outcome = optimize(snapshotFor(folder, c.level), {source});
        EXPECT_EQ(outcome.log, QStringLiteral("Compressing mixed.pdf\n"));
        const QString out = QDir(folder).filePath(QStringLiteral("mixed.pdf"));
        // Nothing else stays behind: the intermediate file goes with its row.
        EXPECT_EQ(folderEntries(folder), QStringList{QStringLiteral("mixed.pdf")});
        ASSERT_EQ(outcome.rows.size(), 1u);
        EXPECT_EQ(outcome.rows[0].newSize, getfilesize(out));
        if (c.copy) {
            EXPECT_EQ(bytesOf(out), bytesOf(source));
            continue;
        }
        const qint64 size = QFileInfo(out).size();
        // Holds for all the optimized levels, while the step from one level to the next is checked
        // only from 6 upwards.
        EXPECT_LT(size, QFileInfo(source).size());
        const QList<QStringList> images = test::pdfImageList(out);
        ASSERT_EQ(images.size(), 1);
        // No level lowers the picture's resolution here. Every level makes the photo a
        // JPEG: the optimisation at its own quality, the stronger levels lower still.
        EXPECT_EQ(images[0][3], sourceImages[0][3]);
        EXPECT_EQ(images[0][4], sourceImages[0][4]);
        EXPECT_EQ(images[0][5], sourceImages[0][5]);
        EXPECT_EQ(images[0][8], QStringLiteral("jpeg"));
        if (c.shrinks) {
            EXPECT_LT(size, previous);
        }
        previous = size;
        // Text and vector art are untouched.
        EXPECT_EQ(test::pdfPageContents(out), sourceContents);
    }
}

TEST(OptimizerJob, ForcesTheChosenVersion)
{
    TempDir dir;
    const QString source = mixedPdf(dir.file(QStringLiteral("v.pdf")));
    const QString own = test::pdfInfoField(source, QStringLiteral("PDF version"));
    // Rows 1 to 5 run from 1.4 to 2.0, but later rows go back to older versions: 6 gives 1.6, 8
    // gives 1.4 and 14 gives 1.7. The levels are mixed in so that the version is applied on each
    // way to a result, including the plain copy of level 0.
    const struct
    {
        qint64 choice;  // the "pdfversionnumber1" row
        qint64 level;
        QString version;
    } cases[] = {
        {0, 3, own},   {1, 3, "1.4"}, {2, 9, "1.5"}, {3, 1, "1.6"},  {4, 6, "1.7"},
        {5, 0, "2.0"}, {6, 2, "1.6"}, {8, 5, "1.4"}, {14, 7, "1.7"}, {1, 0, "1.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.choice << " at level " << c.level);
        // Choice 1 comes up twice, so the folder name carries the level as well.
        const QString folder = dir.file(QStringLiteral("out%1-%2").arg(c.choice).arg(c.level));
        optimize(snapshotFor(folder, c.level, c.choice), {source});
        const QString out = QDir(folder).filePath(QStringLiteral("v.pdf"));
        EXPECT_EQ(test::pdfInfoField(out, QStringLiteral("PDF version")), c.version);
        EXPECT_EQ(test::pdfPageCount(out), 1);
    }
}

TEST(OptimizerJob, KeepsTheSmallerFile)
{
    TempDir dir;
    // Already packed as tightly as the optimisation packs: linearising only adds to it.
    const QString plain = test::makePdf(dir.file(QStringLiteral("plain.pdf")), 1);
    const QString packed = dir.file(QStringLiteral("packed.pdf"));
    // Object streams belong to PDF 1.5 and later, hence the forced version. It also fixes the
    // header that the cases below start from.
    test::runQpdf({QStringLiteral("--object-streams=generate"),
                   QStringLiteral("--compress-streams=y"), QStringLiteral("--recompress-flate"),
                   QStringLiteral("--compression-level=9"), QStringLiteral("--force-version=1.5"),
                   plain, packed});
    const QByteArray original = bytesOf(packed);
    // Optimizing cannot make this file smaller, so the source's own bytes are the result. With
    // choice 3 only the version in the header changes, from 1.5 to 1.6.
    const struct
    {
        qint64 level;
        qint64 choice;
        const char* header;
    } cases[] = {{3, 0, "%PDF-1.5"}, {9, 0, "%PDF-1.5"}, {3, 3, "%PDF-1.6"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << "/" << c.choice);
        const QString folder = dir.file(QStringLiteral("out%1-%2").arg(c.level).arg(c.choice));
        optimize(snapshotFor(folder, c.level, c.choice), {packed});
        const QByteArray result = bytesOf(QDir(folder).filePath(QStringLiteral("packed.pdf")));
        EXPECT_EQ(result.size(), original.size());
        // "%PDF-1.5" is eight bytes long. Everything after it has to equal the source, and with
        // the equal size this shows that no byte moved.
        EXPECT_EQ(result.left(8), QByteArray(c.header));
        EXPECT_EQ(result.mid(8), original.mid(8));
    }
}

TEST(OptimizerJob, KeepsTheSourcesDatesWhenAsked)
{
    TempDir dir;
    const QString source = mixedPdf(dir.file(QStringLiteral("dated.pdf")));
    // A date long past cannot match a freshly written file by chance, which the case without kept
    // dates depends on.
    const QDateTime past(QDate(2001, 2, 3), QTime(4, 5, 6));
    ASSERT_TRUE(platform::FileDates::setModified(source, past));
    const struct
    {
        qint64 level;
        bool keep;
    } cases[] = {{0, true}, {4, true}, {8, true}, {4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << (c.keep ? " kept" : " not kept"));
        // The flag becomes 1 or 0 in the name, so the two runs at level 4 get the folders out4-1
        // and out4-0.
        const QString folder = dir.file(QStringLiteral("out%1-%2").arg(c.level).arg(c.keep));
        // Choice 2 asks for version 1.5, so the dates have to survive the version change too, and
        // not just the copying or optimizing.
        optimize(snapshotFor(folder, c.level, 2, c.keep), {source});
        const QDateTime modified =
            platform::FileDates::read(QDir(folder).filePath(QStringLiteral("dated.pdf"))).modified;
        // Works in both directions: kept dates must match to the second, and dates not asked for
        // must differ.
        EXPECT_EQ(modified == past, c.keep) << modified.toString(Qt::ISODate).toStdString();
    }
}

TEST(OptimizerJob, KeepsTheSourcesEncryptionAtEveryVersion)
{
    TempDir dir;
    const QString plain = mixedPdf(dir.file(QStringLiteral("plain.pdf")));
    // The cases pair each kind of encryption with a different level and version. The first keeps
    // revision 6 although version 1.4 is forced, so choosing an older version must not weaken or
    // drop the encryption.
    const struct
    {
        const char* name;
        QStringList encryption;  // qpdf's --encrypt arguments, user and owner first
        qint64 level;
        qint64 choice;
        const char* method;  // "" where qpdf names none (before revision 4)
        const char* revision;
        const char* version;
    } cases[] = {
        {"aes256", {"user", "owner", "256"}, 9, 1, "AESv3", "6", "1.4"},
        {"aes128", {"user", "owner", "128", "--use-aes=y"}, 3, 4, "AESv2", "4", "1.7"},
        {"rc4", {"user", "owner", "128", "--use-aes=n"}, 0, 2, "", "3", "1.5"},
        {"owner only", {"", "owner", "128", "--use-aes=y"}, 6, 3, "AESv2", "4", "1.6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString locked = dir.file(QStringLiteral("%1.pdf").arg(QString::fromLatin1(c.name)));
        // Without --allow-weak-crypto qpdf refuses to write RC4. The "--" ends the encryption
        // options, and --print=none adds a restriction that is looked for again in the result.
        test::runQpdf(
            QStringList{QStringLiteral("--allow-weak-crypto"), QStringLiteral("--encrypt")} +
            c.encryption +
            QStringList{QStringLiteral("--print=none"), QStringLiteral("--"), plain, locked});
        // For the owner-only file this is empty: it opens without a password but must stay
        // encrypted all the same.
        const QString user = c.encryption[0];
        const QString folder = dir.file(QStringLiteral("out-%1").arg(QString::fromLatin1(c.name)));
        const Outcome outcome = optimize(snapshotFor(folder, c.level, c.choice), {locked}, {user});
        EXPECT_EQ(outcome.log,
                  QStringLiteral("Compressing %1.pdf\n").arg(QString::fromLatin1(c.name)));
        const QString out = QDir(folder).filePath(QFileInfo(locked).fileName());
        const QMap<QString, QString> encryption = test::pdfEncryption(out, QStringLiteral("owner"));
        // An empty string is false here, so the RC4 case skips the method and relies on the
        // revision below.
        if (*c.method) {
            EXPECT_EQ(encryption.value(QStringLiteral("method")), QString::fromLatin1(c.method));
        }
        EXPECT_EQ(encryption.value(QStringLiteral("R")), QString::fromLatin1(c.revision));
        EXPECT_EQ(encryption.value(QStringLiteral("print high resolution")),
                  QStringLiteral("not allowed"));
        // pdfinfo opens it with the user password.
        EXPECT_EQ(test::pdfInfoField(out, QStringLiteral("PDF version"), user),
                  QString::fromLatin1(c.version));
        // Opening with the owner password and comparing with the unlocked original shows that the
        // page contents came through unharmed.
        EXPECT_EQ(test::pdfPageContents(out, QStringLiteral("owner")),
                  test::pdfPageContents(plain));
    }
}

TEST(OptimizerJob, NeverReplacesASourceOrAFileOfTheUser)
{
    TempDir dir;
    const QString folder = dir.file(QStringLiteral("out"));
    QDir().mkpath(folder);
    QDir().mkpath(dir.file(QStringLiteral("other")));
    // This source lies in the output folder itself, so a result under its own name would overwrite
    // it.
    const QString inside = mixedPdf(QDir(folder).filePath(QStringLiteral("a.pdf")));
    // A file that is not part of the job, lying beside the results. Its contents must be the same
    // after each level.
    const QString user =
        test::writeFile(QDir(folder).filePath(QStringLiteral("temp_a.pdf")), "mine");
    const QString elsewhere = mixedPdf(dir.file(QStringLiteral("other/a.pdf")));
    const QByteArray original = bytesOf(inside);
    const struct
    {
        qint64 level;
    } cases[] = {{0}, {3}, {9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Clears the results of the round before, so each level starts with the same two files in
        // the folder, a.pdf and temp_a.pdf.
        for (const QString& name : folderEntries(folder)) {
            if (name.startsWith(QLatin1String("Compressed_")))
                QFile::remove(QDir(folder).filePath(name));
        }
        // Two sources with one file name: the first result avoids its own source with the prefix
        // "Compressed_", and the second avoids the first result with "_new" as well.
        const Outcome outcome = optimize(snapshotFor(folder, c.level), {inside, elsewhere});
        EXPECT_EQ(outcome.log, QStringLiteral("Compressing a.pdf\nCompressing a.pdf\n"));
        EXPECT_EQ(bytesOf(inside), original);
        EXPECT_EQ(bytesOf(user), QByteArray("mine"));
        EXPECT_EQ(folderEntries(folder),
                  (QStringList{"Compressed_a.pdf", "Compressed_a_new.pdf", "a.pdf", "temp_a.pdf"}));
        ASSERT_EQ(outcome.rows.size(), 2u);
        // Each row must report the file written for it, although both sources are called a.pdf.
        EXPECT_EQ(outcome.rows[0].newSize, getfilesize(QDir(folder).filePath("Compressed_a.pdf")));
        EXPECT_EQ(outcome.rows[1].newSize,
                  getfilesize(QDir(folder).filePath("Compressed_a_new.pdf")));
    }
}

TEST(OptimizerJob, AFailedRowCountsNoEarlierFileAndTheRunGoesOn)
{
    TempDir dir;
    const QString folder = dir.file(QStringLiteral("out"));
    QDir().mkpath(folder);
    QDir().mkpath(dir.file(QStringLiteral("in")));
    const QString broken = test::writeFile(dir.file(QStringLiteral("in/broken.pdf")), "not a pdf");
    // A file from earlier under the name the broken row would write to. Its size must not be
    // reported as that row's result, and its contents must stay.
    const QString stale =
        test::writeFile(QDir(folder).filePath(QStringLiteral("broken.pdf")), "stale");
    const QString locked = test::makeLockedPdf(test::makePdf(dir.file(QStringLiteral("p.pdf")), 1),
                                               dir.file(QStringLiteral("in/locked.pdf")),
                                               QStringLiteral("user"), QStringLiteral("owner"));
    const QString good = test::makePdf(dir.file(QStringLiteral("in/good.pdf")), 2);
    const QString missing = dir.file(QStringLiteral("in/gone.pdf"));
    // Three ways to fail come before the one good file: missing, not a PDF, and a wrong password.
    // The good one has to be done in spite of them.
    const Outcome outcome = optimize(snapshotFor(folder, 7), {missing, broken, locked, good},
                                     {QString(), QString(), QStringLiteral("wrong")});
    const QStringList lines = outcome.log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for the missing file, two each for the broken and the locked one, and one for the
    // good one make six. The missing file has no "Compressing" line of its own.
    ASSERT_EQ(lines.size(), 6) << outcome.log.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Compressing good.pdf"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Unable to Open locked.pdf: ")));
    EXPECT_EQ(lines[2], QStringLiteral("Compressing locked.pdf"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Unable to Open broken.pdf: ")));
    EXPECT_EQ(lines[4], QStringLiteral("Compressing broken.pdf"));
    EXPECT_EQ(lines[5], QStringLiteral("gone.pdf Not Found"));
    EXPECT_EQ(bytesOf(stale), QByteArray("stale"));
    ASSERT_EQ(outcome.rows.size(), 4u);
    for (int row = 0; row < 3; ++row) {
        // Failed rows are reported as well, each with its number, so that the list can tell they
        // are finished.
        EXPECT_EQ(outcome.rows[size_t(row)].row, row);
        EXPECT_EQ(outcome.rows[size_t(row)].newSize, QStringLiteral(" "));
    }
    EXPECT_EQ(outcome.rows[3].newSize,
              getfilesize(QDir(folder).filePath(QStringLiteral("good.pdf"))));
    EXPECT_EQ(test::pdfPageCount(QDir(folder).filePath(QStringLiteral("good.pdf"))), 2);
}

// Each level's way to the result on a disk that fills: the row names the file and the
// system's reason, and leaves nothing in the folder.
TEST(OptimizerJob, AResultTheDiskHasNoRoomForIsNamedAndNotLeftBehind)
{
    // Each level stands for a different last step, and the wording of the error follows the step
    // that failed.
    const struct
    {
        qint64 level;
        const char* line;  // the failure's line, before the reason
    } cases[] = {
        {0, "Unable to Save doc.pdf: "},
        {3, "Unable to Optimize doc.pdf: "},
        {7, "Unable to Compress doc.pdf: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // A new folder for each level, so the empty listing below speaks for this run alone.
        TempDir dir;
        const QString folder = dir.file(QStringLiteral("out"));
        QDir().mkpath(folder);
        const QString source = mixedPdf(dir.file(QStringLiteral("doc.pdf")));
        // Declared outside the block so that it outlives the limit; the source above is written
        // before the limit begins.
        Outcome outcome;
        {
            const test::FileSizeLimit limit(4000);
            outcome = optimize(snapshotFor(folder, c.level), {source});
        }
        // Looks for the line anywhere in the log, since the row's "Compressing" line is there too.
        EXPECT_TRUE(outcome.log.contains(QString::fromLatin1(c.line) +
                                         test::FileSizeLimit::reason() + QLatin1Char('\n')))
            << outcome.log.toStdString();
        EXPECT_EQ(folderEntries(folder), QStringList());
        ASSERT_EQ(outcome.rows.size(), 1u);
        EXPECT_EQ(outcome.rows[0].newSize, QStringLiteral(" "));
    }
}

TEST(OptimizerFileSize, IsTheSizeInThousandsOfBytes)
{
    TempDir dir;
    // A thousand is 1000 bytes and not 1024: 1234567 bytes give 1,234.57. Two decimals are
    // rounded, so 994 stays at .99 while 999 becomes 1.00, and below one there is no zero before
    // the point.
    const struct
    {
        qint64 bytes;
        const char* text;
    } cases[] = {{0, ".00"},    {500, ".50"},   {994, ".99"},
                 {999, "1.00"}, {1000, "1.00"}, {1234567, "1,234.57"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString path =
            test::writeFile(dir.file(QStringLiteral("f")), QByteArray(c.bytes, 'x'));
        EXPECT_EQ(getfilesize(path), QString::fromLatin1(c.text));
    }
    // A missing file gives a plain "0", which sets it apart from an empty file's ".00".
    EXPECT_EQ(getfilesize(dir.file(QStringLiteral("none"))), QStringLiteral("0"));
}

}  // namespace
}  // namespace qrvn
