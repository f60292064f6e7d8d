/*
 * Checks the steps that finish a PDF: saving it with passwords, document information and
 * compression, rewriting the version in its header, and optimising a file that is already
 * encrypted. Each test builds a small source in a temporary folder, calls one of these functions
 * and then reads the written file back, by listing its properties or by comparing raw bytes. The
 * table row and the job options carry different values for the same fields, so the value found in
 * the output tells which of the two was used.
 */
#include "pdf/finishing/EncryptSavePdf.h"

#include "inputlist/JobTable.h"
#include "pdf/finishing/CompressPdf.h"
#include "pdf/finishing/OptimizePdf.h"
#include "pdf/finishing/PdfVersionRewrite.h"
#include "platform/pdf/QpdfDocument.h"
#include "platform/pdf/QpdfPageTree.h"
#include "support/FileChecks.h"
#include "support/FileSizeLimit.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QPainter>

#include <stdexcept>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using platform::QpdfDocument;
using test::TempDir;

// One job-table row with metadata and passwords of its own.
JobTable oneRow()
{
    // All columns start empty, and those not set below stay so. The creator is one of them, which
    // lets a test supply its own.
    QStringList cells(JobTable::ConversionColumns);
    cells[JobTable::FileName] = QStringLiteral("in.pdf");
    // The spaces around the title and around the unlock password are part of the fixture: the
    // tests expect both values without them.
    cells[JobTable::Title] = QStringLiteral(" Row title ");
    cells[JobTable::Subject] = QStringLiteral("Row subject");
    cells[JobTable::Keywords] = QStringLiteral("one, two");
    cells[JobTable::Author] = QStringLiteral("Row author");
    cells[JobTable::Password] = QStringLiteral(" unlock ");
    cells[JobTable::UserPassword] = QStringLiteral("rowuser");
    cells[JobTable::MasterPassword] = QStringLiteral("rowowner");
    return JobTable({cells});
}

// Writes a `pages`-page PDF encrypted with AES-128 to `name` in `dir`; returns its path.
QString writeLocked(const TempDir& dir, const QString& name, int pages, const QString& user,
                    const QString& owner, bool allowPrint = true)
{
    // The unencrypted source stays behind in `dir` as plain.pdf, so a test that lists the folder
    // would see it too.
    const auto document = QpdfDocument::open(test::makePdf(dir.file("plain.pdf"), pages));
    platform::QpdfWriteOptions options;
    options.encrypt = true;
    options.userPassword = user;
    options.ownerPassword = owner;
    options.allowPrint = allowPrint;
    const QString path = dir.file(name);
    // Helpers that return a value cannot use the ASSERT macros, which need a void function. An
    // exception ends the calling test instead.
    if (!document || document->write(path, options) != platform::QpdfError::None)
        throw std::runtime_error("cannot write the locked fixture");
    return path;
}

PdfFinishingOptions jobOptions()
{
    // `passwordSource` and the permissions keep their defaults here; a test whose result depends
    // on them sets them itself.
    PdfFinishingOptions options;
    options.defaultUserPassword = QStringLiteral("defuser");
    options.defaultOwnerPassword = QStringLiteral("defowner");
    options.title = QStringLiteral("Job title");
    options.author = QStringLiteral("Job author");
    options.subject = QStringLiteral("Job subject");
    options.keywords = QStringLiteral("a,b");
    options.creator = QStringLiteral("Job creator");
    options.compressionLevel = 5;
    return options;
}

// A row without an owner password gets its user password for both roles, and a row with only an
// owner password opens freely but is still encrypted. An option text that matches none of the
// known ones leaves the file unencrypted, just as None does, even though the row has passwords.
TEST(EncryptSavePdf, PasswordOptionsGiveTheirPasswordsWithAes128)
{
    const struct
    {
        const char* option;
        const char* userCell;   // per-file user password of the row
        const char* ownerCell;  // per-file owner password
        const char* user;       // expected user password, "" for none
        const char* owner;      // expected owner password, "" for no encryption
    } cases[] = {
        {"None", "rowuser", "rowowner", "", ""},
        {"use original passwords", "rowuser", "rowowner", "unlock", "unlock"},
        {"Use Default Passwords", "rowuser", "rowowner", "defuser", "defowner"},
        {"Use Per File Entry Passwords", "rowuser", "rowowner", "rowuser", "rowowner"},
        {"Use Per File Entry Passwords", "rowuser", "", "rowuser", "rowuser"},
        {"Use Per File Entry Passwords", "", "rowowner", "", "rowowner"},
        {"Something else", "rowuser", "rowowner", "", ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.userCell + "/" + c.ownerCell);
        JobTable table = oneRow();
        // The row is copied out, altered and put into a new table, so each case starts from the
        // same remaining cells.
        QStringList cells = table.row(0);
        cells[JobTable::UserPassword] = QString::fromLatin1(c.userCell);
        cells[JobTable::MasterPassword] = QString::fromLatin1(c.ownerCell);
        table = JobTable({cells});
        PdfFinishingOptions options = jobOptions();
        options.passwordSource = passwordSourceOf(QString::fromLatin1(c.option));
        options.allowCopy = false;
        options.allowPrint = true;
        const auto document = QpdfDocument::open(test::makePdf(dir.file("in.pdf"), 2));
        ASSERT_TRUE(document);
        const QString out = dir.file("out.pdf");
        // The 0 is the table row whose cells apply, and false says that the output is not a merged
        // file.
        encryptsavepdf(*document, out, options, table, 0, false, QStringLiteral("1.4"));

        const QString owner = QString::fromLatin1(c.owner);
        const QString user = QString::fromLatin1(c.user);
        // Reading with the owner password is what makes the report say yes for owner and lets it
        // give the user password.
        const auto encryption = test::pdfEncryption(out, owner);
        if (owner.isEmpty()) {
            EXPECT_EQ(encryption.value("method"), "none");
            // Without encryption there are no permissions or passwords to report, so the remaining
            // checks do not apply.
            continue;
        }
        // Revision 4 together with AESv2 is the PDF form of AES with a 128-bit key.
        EXPECT_EQ(encryption.value("R"), "4");
        EXPECT_EQ(encryption.value("method"), "AESv2");
        EXPECT_EQ(encryption.value("owner"), "yes");
        EXPECT_EQ(encryption.value("user password"), user);
        EXPECT_EQ(encryption.value("extract for any purpose"), "not allowed");
        EXPECT_EQ(encryption.value("print high resolution"), "allowed");
        EXPECT_EQ(encryption.value("modify other"), "not allowed");
        // Access as a mere user can be shown only with a password of its own. If both are equal,
        // as in the case without an owner cell, the same text also opens the file as owner.
        if (!user.isEmpty() && user != owner) {
            EXPECT_EQ(test::pdfEncryption(out, user).value("user"), "yes");
        }
        EXPECT_EQ(test::pdfInfoFields(out, owner).value("Pages"), "2");
    }
}

// The row's values count only for an unmerged output without "use for all"; either flag switches
// title, keywords, author and creator to those of the job. The creator also falls back by itself:
// an empty cell takes the job's creator while the title still comes from the row.
TEST(EncryptSavePdf, MetadataComeFromTheRowOrTheJob)
{
    const struct
    {
        const char* name;
        bool merge;
        bool useForAll;
        const char* creatorCell;
        const char* title;
        const char* keywords;
        const char* creator;
    } cases[] = {
        {"row", false, false, "Row creator", "Row title", "one, two", "Row creator"},
        {"row without creator", false, false, "", "Row title", "one, two", "Job creator"},
        {"use for all", false, true, "Row creator", "Job title", "a,b", "Job creator"},
        {"merged", true, false, "Row creator", "Job title", "a,b", "Job creator"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList cells = oneRow().row(0);
        cells[JobTable::Creator] = QString::fromLatin1(c.creatorCell);
        PdfFinishingOptions options = jobOptions();
        options.passwordSource = PasswordSource::None;
        options.useForAllMeta = c.useForAll;
        const auto document = QpdfDocument::open(test::makePdf(dir.file("in.pdf"), 1));
        ASSERT_TRUE(document);
        const QString out = dir.file("meta.pdf");
        encryptsavepdf(*document, out, options, JobTable({cells}), 0, c.merge,
                       QStringLiteral("1.4"));
        const auto info = test::pdfInfoFields(out);
        EXPECT_EQ(info.value("Title"), c.title);
        EXPECT_EQ(info.value("Keywords"), c.keywords);
        EXPECT_EQ(info.value("Creator"), c.creator);
        EXPECT_EQ(info.value("Producer"), "Quorvane");
        // The conditional binds more loosely than `||`, so this reads as: if merged or used for
        // all, the job's author, otherwise the row's.
        EXPECT_EQ(info.value("Author"), c.merge || c.useForAll ? "Job author" : "Row author");
    }
}

// Reading back costs time, so it should happen only when it can have an effect. The resolution is
// pixels / 100 points x 72: 800 pixels give 576 dpi, below the limit of 600, and 1000 give 720,
// above it. Unencrypted output is not opened again at either level.
TEST(EncryptSavePdf, ReadsTheFileBackOnlyWhenEncryptedAndTheLevelCanChangeAPicture)
{
    const struct
    {
        int pixels;         // of the picture's longer side, on a page 100 points wide
        const char* level;  // 1: without loss, downsampled above 600 dpi
        bool encrypted;
        bool readBack;  // whether the written file is opened again to be compressed
    } cases[] = {
        {100, "1", true, false},  // 72 dpi
        {800, "1", true, false},  // 576 dpi
        {1000, "1", true, true},  // 720 dpi
        {100, "2", true, true},   // every picture is re-encoded as JPEG
        {1000, "1", false, false}, {100, "2", false, false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixels);
        SCOPED_TRACE(c.level);
        SCOPED_TRACE(c.encrypted);
        // Three quarters of the width matches the 100 x 75 point page, so the resolution is the
        // same in both directions.
        QImage picture(c.pixels, c.pixels * 3 / 4, QImage::Format_RGB32);
        picture.fill(QColor(200, 80, 40));
        const QString source = test::makePdf(
            dir.file("picture.pdf"), 1,
            [&](QPainter& painter, int) { painter.drawImage(QRectF(0, 0, 100, 75), picture); },
            QPageSize(QSizeF(100, 75), QPageSize::Point));
        const auto document = QpdfDocument::open(source);
        ASSERT_TRUE(document);
        PdfFinishingOptions options = jobOptions();
        options.passwordSource = c.encrypted ? PasswordSource::Default : PasswordSource::None;
        options.compressionLevel = compressionLevelOf(QString::fromLatin1(c.level));
        const QString out = dir.file("out.pdf");
        // The counter is process-wide, so it is sampled immediately before the call. Only its
        // growth during the call tells whether the written file was opened and its page list
        // built.
        const long long before = platform::pageListBuilds();
        EXPECT_EQ(encryptsavepdf(*document, out, options, oneRow(), 0, true, QStringLiteral("1.4")),
                  QString());
        EXPECT_EQ(platform::pageListBuilds() > before, c.readBack);
        // The same password is given for the unencrypted outputs, which must open regardless of
        // it.
        const auto written = QpdfDocument::open(out, QStringLiteral("defowner"));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->pageCount(), 1);
    }
}

TEST(EncryptSavePdf, LeavesNoTraceOfTheOldInformation)
{
    TempDir dir;
    const auto document = QpdfDocument::open(test::makePdf(dir.file("in.pdf"), 1));
    ASSERT_TRUE(document);
    platform::QpdfInfo old;
    old.title = QStringLiteral("SecretOldTitle");
    document->setInfo(old);
    ASSERT_EQ(document->write(dir.file("old.pdf")), platform::QpdfError::None);
    // Opening the written file again makes the old title part of a parsed source rather than a
    // value merely set in memory.
    const auto reopened = QpdfDocument::open(dir.file("old.pdf"));
    ASSERT_TRUE(reopened);
    PdfFinishingOptions options = jobOptions();
    options.compressionLevel = 0;
    encryptsavepdf(*reopened, dir.file("new.pdf"), options, oneRow(), 0, true,
                   QStringLiteral("1.4"));
    QFile file(dir.file("new.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The search runs over the raw bytes, not over the information a reader reports, so it would
    // also find the title in an object that nothing refers to any more.
    EXPECT_FALSE(file.readAll().contains("SecretOldTitle"));
}

TEST(EncryptSavePdf, AFileTheDiskHasNoRoomForIsNamedAndNotLeftBehind)
{
    TempDir dir;
    const auto document = QpdfDocument::open(test::makePdf(dir.file("in.pdf"), 1));
    ASSERT_TRUE(document);
    const QString out = dir.file("out.pdf");
    QString problem;
    {
        // The limit of 100 bytes is less than even a one-page PDF needs, so the write has to fail.
        // The block ends its life before the checks, which then run under normal conditions.
        const test::FileSizeLimit limit(100);
        problem =
            encryptsavepdf(*document, out, jobOptions(), oneRow(), 0, false, QStringLiteral("1.4"));
    }
    EXPECT_EQ(problem, QStringLiteral("Unable to Save ") + out + QStringLiteral(": ") +
                           test::FileSizeLimit::reason());
    // The source alone may remain: neither a partial out.pdf nor a temporary file beside it.
    EXPECT_EQ(test::folderEntries(dir.path()), QStringList{QStringLiteral("in.pdf")});
}

// Choice 0 takes the version passed as `source`; other choices bring their own, even a lower one,
// as choice 1 does when 1.7 becomes 1.4. The fixture is built the same way in each case, so
// `source` matters only as an argument.
TEST(PdfVersionRewrite, WritesTheChoicesVersionIntoTheHeaderOnly)
{
    const struct
    {
        qint64 index;
        const char* source;
        const char* header;
    } cases[] = {
        {0, "1.3", "%PDF-1.3"},  {1, "1.7", "%PDF-1.4"},  {4, "1.4", "%PDF-1.7"},
        {5, "1.4", "%PDF-2.0"},  {6, "1.4", "%PDF-1.6"},  {8, "1.7", "%PDF-1.4"},
        {10, "1.4", "%PDF-1.7"}, {14, "1.4", "%PDF-1.7"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const QString path =
            writeLocked(dir, QStringLiteral("v.pdf"), 1, {}, QStringLiteral("owner"));
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray old = before.readAll();
        // Closed before the call, because the function rewrites this same path in place.
        before.close();

        ASSERT_TRUE(perlpdfversionoptimize(path, c.index, QString::fromLatin1(c.source)));
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        const QByteArray now = after.readAll();
        EXPECT_EQ(test::pdfHeader(path), QByteArray(c.header));
        // The length must not change: the cross-reference table holds byte offsets, and a shift
        // would make them all wrong. "%PDF-1.4" takes 8 bytes, so everything from byte 8 on has to
        // be as before.
        ASSERT_EQ(now.size(), old.size());
        EXPECT_EQ(now.mid(8), old.mid(8));
        EXPECT_EQ(test::pdfEncryption(path).value("method"), "AESv2");
    }
}

// The second case has the marker but no minor version, so there is no digit to overwrite. A
// refusal returns false and leaves the bytes alone.
TEST(PdfVersionRewrite, RefusesWhatIsNoPdfHeader)
{
    TempDir dir;
    const struct
    {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"no header", "hello world, no pdf here\n"},
        {"short version", "%PDF-1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(dir.file("x.pdf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        EXPECT_FALSE(perlpdfversionoptimize(file.fileName(), 1, QStringLiteral("1.4")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.content);
    }
}

// The requested version becomes the header exactly, without its third part: 1.7.8 gives %PDF-1.7.
// User password and permissions have to survive although only the owner password is supplied, and
// that one is accepted with spaces around it.
TEST(OptimizePdf, KeepsEncryptionAndForcesTheVersion)
{
    const struct
    {
        const char* name;
        const char* user;
        const char* version;
        const char* header;
    } cases[] = {
        {"owner only, 1.4", "", "1.4", "%PDF-1.4"},
        {"user and owner, 1.7.8", "user", "1.7.8", "%PDF-1.7"},
        {"user and owner, 2.0", "user", "2.0", "%PDF-2.0"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument forbids printing, a restriction the output is checked for below.
        writeLocked(dir, QStringLiteral("locked.pdf"), 3, QString::fromLatin1(c.user),
                    QStringLiteral("owner"), false);

        const QString out = dir.file("optimized.pdf");
        EXPECT_EQ(OptimizePDF(dir.file("locked.pdf"), QString::fromLatin1(c.version),
                              QStringLiteral(" owner "), QStringLiteral("9"), out),
                  QString());
        EXPECT_EQ(test::pdfHeader(out), QByteArray(c.header));
        const auto encryption = test::pdfEncryption(out, QStringLiteral("owner"));
        EXPECT_EQ(encryption.value("method"), "AESv2");
        EXPECT_EQ(encryption.value("user password"), c.user);
        EXPECT_EQ(encryption.value("print high resolution"), "not allowed");
        EXPECT_EQ(test::pdfInfoFields(out, QStringLiteral("owner")).value("Pages"), "3");
        // In the terms of pdfinfo, "Optimized" means linearised, that is, laid out so that the
        // first page can be shown before the whole file has arrived.
        EXPECT_EQ(test::pdfInfoFields(out, QStringLiteral("owner")).value("Optimized"), "yes");
    }
}

TEST(OptimizePdf, ReportsALockedSourceAndWritesNothing)
{
    TempDir dir;
    writeLocked(dir, QStringLiteral("locked.pdf"), 1, QStringLiteral("secret"),
                QStringLiteral("secret"));
    const QString error =
        OptimizePDF(dir.file("locked.pdf"), QStringLiteral("1.4"), QStringLiteral("wrong"),
                    QStringLiteral("5"), dir.file("out.pdf"));
    EXPECT_FALSE(error.isEmpty());
    // The message may end up in a log, so it must not repeat the password that was tried.
    EXPECT_FALSE(error.contains(QStringLiteral("wrong")));
    EXPECT_FALSE(QFile::exists(dir.file("out.pdf")));
}

}  // namespace
}  // namespace qrvn
