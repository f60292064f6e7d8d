/*
 * Drives XmpFile against real picture files and judges the result from outside: by exiftool, raw
 * bytes, folder listings and file identities. The order of use is the same throughout: construct
 * on a path, check isOpen, set properties, then commit, which ends the session. Update failures
 * are expected to leave the picture's bytes and its folder unchanged. Two hooks reach inside: a
 * process-wide copy observer, which a test has to clear before its captured locals go away, and a
 * faked amount of free space, which has to be in place before the object is constructed.
 */
#include "platform/metadata/XmpFile.h"

#include "platform/image/TiffWriter.h"

#include "support/ExiftoolTags.h"
#include "support/FakeFreeSpace.h"
#include "support/FileChecks.h"
#include "support/TestSupport.h"
#include "support/TiffChecks.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <tiffio.h>

#include <thread>
#include <utility>
#include <vector>

namespace qrvn {
namespace {

using platform::XmpFile;
using Ns = platform::XmpFile::Namespace;
using test::fileBytes;
using test::folderEntries;
using test::tagText;

struct FormatCase
{
    // Becomes the suffix of the generated test name, so it has to be made of letters, digits or
    // underscores.
    const char* name;
    // The extension matters: makeFixture picks the picture format from it.
    const char* fileName;
    bool freshHasPacket;  // what the toolkit reports for the file as our writers leave it
};

class XmpFileFormat : public testing::TestWithParam<FormatCase>
{
};

// Chooses the writer by extension alone: .tif goes to the TIFF helper, .png to a 40 by 30 PNG, and
// whatever else to a JPEG of that size. A new format in the table needs a branch here, or it
// silently becomes a JPEG.
QString makeFixture(const test::TempDir& dir, const FormatCase& c)
{
    const QString path = dir.file(QString::fromLatin1(c.fileName));
    if (path.endsWith(QLatin1String(".tif")))
        return test::makeTiff(path);
    return test::makeImage(path, 40, 30, path.endsWith(QLatin1String(".png")) ? "PNG" : "JPEG");
}

TEST_P(XmpFileFormat, CreatesThePacketAndEveryKindOfPropertyReachesTheFile)
{
    if (!test::haveExiftool())
        GTEST_SKIP() << "exiftool is needed to read the file back";
    const test::TempDir dir;
    const QString path = makeFixture(dir, GetParam());

    XmpFile xmp(path);
    ASSERT_TRUE(xmp.isOpen()) << xmp.errorString().toStdString();
    // This has to be asked before the first property is set, as it is about the file as found. A
    // fresh PNG has no packet, while the JPEG and TIFF fixtures are reported as having one.
    EXPECT_EQ(xmp.hadPacket(), GetParam().freshHasPacket);
    // The double quote checks that values are escaped on their way into the packet's XML and come
    // back unchanged.
    EXPECT_TRUE(xmp.setProperty(Ns::Tiff, QStringLiteral("Artist"), QStringLiteral("O\"Brien")));
    EXPECT_TRUE(xmp.setArray(Ns::DublinCore, QStringLiteral("subject"),
                             {QStringLiteral("alpha"), QStringLiteral("beta")}));
    EXPECT_TRUE(xmp.setLocalizedText(Ns::DublinCore, QStringLiteral("rights"),
                                     QStringLiteral("\u00a9 \u201cQuoted\u201d \\ `x`")));
    EXPECT_TRUE(xmp.setProperty(Ns::XmpBasic, QStringLiteral("CreatorTool"),
                                QStringLiteral("Quorvane v5.1.9")));
    ASSERT_TRUE(xmp.commit()) << xmp.errorString().toStdString();
    // A successful commit closes the object, so another update of the same file needs a new
    // XmpFile.
    EXPECT_FALSE(xmp.isOpen());

    const QJsonObject tags = test::exiftoolTags(path);
    // The value was set as Artist in the TIFF namespace but is looked up as the Dublin Core
    // creator, because the XMP toolkit treats the first as an alias of the second.
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Creator")), QStringLiteral("O\"Brien"));
    // exiftool joins the items of a list with a comma and a blank, so this one string shows both
    // the items and their order.
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Subject")), QStringLiteral("alpha, beta"));
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Rights")),
              QStringLiteral("\u00a9 \u201cQuoted\u201d \\ `x`"));
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-xmp:CreatorTool")),
              QStringLiteral("Quorvane v5.1.9"));
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QFileInfo(path).fileName()});
}

INSTANTIATE_TEST_SUITE_P(FreshFiles, XmpFileFormat,
                         testing::Values(FormatCase{"Png", "fresh.png", false},
                                         FormatCase{"Jpeg", "fresh.jpg", true},
                                         FormatCase{"Tiff", "fresh.tif", true}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                             // Gives names such as FreshFiles/XmpFileFormat.…/Png in place of a
                             // bare index, so a failure tells the format.
                             return std::string(info.param.name);
                         });

// A one-page BigTIFF (libtiff's 64-bit form), as large merged files are written.
QString makeBigTiff(const QString& path)
{
    // The 8 in the mode string selects BigTIFF; a plain "w" would give a classic TIFF, which the
    // toolkit can open, and the case built on this file would lose its point.
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w8");
    if (!tiff)
        return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 8);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 8);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
    // One row is 8 pixels of 8 bits and one sample, hence 8 bytes. With 8 rows to a strip, the
    // whole picture is a single strip.
    unsigned char row[8] = {};
    for (int y = 0; y < 8; ++y)
        TIFFWriteScanline(tiff, row, uint32_t(y), 0);
    TIFFClose(tiff);
    return path;
}

// The file system's identity of a file, so a file written anew under the same name shows.
std::pair<quint64, quint64> identity(const QString& path)
{
    struct stat info = {};
    // A failed stat gives {0, 0}, so two missing files would compare as equal; callers should pass
    // paths that exist.
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return {0, 0};
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

// A TIFF takes one copy beside it: the toolkit writes the private copy in place, and no
// other file appears in the folder while it works.
TEST(XmpFile, ATiffIsUpdatedThroughOneCopyBesideIt)
{
    const test::TempDir dir;
    test::TiffOptions large;
    large.width = 600;
    large.height = 400;
    const QString path = test::makeTiff(dir.file(QStringLiteral("big.tif")), large);
    struct Seen
    {
        std::pair<quint64, quint64> copy;
        QStringList folder;
    };
    QList<Seen> seen;
    // The observer runs while the copy is still on disk, so its inode and the folder's contents
    // have to be recorded here; after commit the copy is no longer there to look at.
    XmpFile::setCopyObserverForTesting([&](const QString& copy) {
        seen.append({identity(copy), folderEntries(dir.path())});
    });
    bool committed = false;
    {
        // The inner block destroys the object before the observer is cleared and the folder is
        // listed, so clean-up by the destructor counts too.
        XmpFile xmp(path);
        committed = xmp.setProperty(Ns::Tiff, QStringLiteral("Artist"), QStringLiteral("Ann")) &&
                    xmp.commit();
    }
    // Cleared ahead of the ASSERT lines: a failed ASSERT returns at once and would leave an
    // observer that refers to dead locals.
    XmpFile::setCopyObserverForTesting({});
    ASSERT_TRUE(committed);
    ASSERT_EQ(seen.size(), 2);
    // Equal device and inode numbers at both calls mean the same file was written in place. A file
    // rewritten under the same name would have another inode.
    EXPECT_EQ(seen[1].copy, seen[0].copy) << "the toolkit wrote a second copy";
    for (const Seen& s : seen)
        EXPECT_EQ(s.folder.size(), 2) << s.folder.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("big.tif")});
}

// An update asks for room for its copies (one for a TIFF, two for the formats the toolkit
// rewrites through a file of its own) and a few MiB more; short of that it does not open,
// names the file and leaves it as it was, with nothing beside it.
TEST(XmpFile, AnUpdateTheDiskCannotHoldIsRefused)
{
    constexpr qint64 spare = qint64(4) << 20;
    const struct
    {
        const char* fileName;
        int copies;
    } cases[] = {{"big.tif", 1}, {"big.jpg", 2}, {"big.png", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        const test::TempDir dir;
        // The last field is a filler, since makeFixture reads the file name and nothing else.
        const FormatCase format{c.fileName, c.fileName, false};
        const QString path = makeFixture(dir, format);
        const QByteArray before = fileBytes(path);
        // For a JPEG of 10,000 bytes this is 2 * 10,000 + 4,194,304 = 4,214,304 bytes; a TIFF of
        // that size would need 4,204,304.
        const qint64 needed = c.copies * before.size() + spare;
        // Tries both sides of the limit: exactly enough is accepted, one byte less is refused.
        for (const qint64 free : {needed, needed - 1}) {
            const test::FakeFreeSpace space(free);
            XmpFile xmp(path);
            const bool fits = free >= needed;
            EXPECT_EQ(xmp.isOpen(), fits) << free;
            EXPECT_EQ(xmp.lacksRoom(), !fits);
            // The static query has to agree with the constructor, so a caller can ask about room
            // without opening the file.
            EXPECT_EQ(XmpFile::roomShortage(path).isEmpty(), fits);
            if (!fits) {
                EXPECT_TRUE(xmp.errorString().startsWith(path)) << xmp.errorString().toStdString();
                EXPECT_FALSE(xmp.commit());
            }
        }
        // Also covers the pass that did open: dropping an object without commit changes nothing
        // and leaves no copy behind.
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QString::fromLatin1(c.fileName)});
    }
}

TEST(XmpFile, AFailedUpdateLeavesTheFileAsItWasAndNothingBeside)
{
    const test::TempDir dir;
    struct Case
    {
        const char* what;
        QString path;
        bool opens;  // and so is copied
    } cases[] = {
        // The toolkit has no handler for a PDF: it is not even copied.
        {"pdf", test::makePdf(dir.file(QStringLiteral("doc.pdf")), 1), false},
        // Its own "safe" update grows a broken JPEG before it reports the failure.
        {"broken jpeg",
         test::writeFile(dir.file(QStringLiteral("broken.jpg")),
                         QByteArray("\xff\xd8\xff\xe0garbage", 11).repeated(10)),
         true},
        {"missing", dir.file(QStringLiteral("missing.png")), false},
        // A format the toolkit does not know: not even copied.
        {"bigtiff", makeBigTiff(dir.file(QStringLiteral("big.tif"))), false},
    };
    int copies = 0;
    XmpFile::setCopyObserverForTesting([&copies](const QString&) { ++copies; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = fileBytes(c.path);
        // All the fixtures share this folder and exist by now, so the listing includes the other
        // cases' files as well.
        const QStringList entriesBefore = folderEntries(dir.path());
        copies = 0;
        XmpFile xmp(c.path);
        EXPECT_EQ(xmp.isOpen(), c.opens);
        // Counted straight after construction: the copy is made on opening, not at commit.
        EXPECT_EQ(copies, c.opens ? 1 : 0);
        // The result is ignored on purpose, since what matters is that the commit after it fails
        // whether or not the property was taken.
        xmp.setProperty(Ns::Tiff, QStringLiteral("Artist"), QStringLiteral("someone"));
        EXPECT_FALSE(xmp.commit());
        EXPECT_FALSE(xmp.errorString().isEmpty());
        EXPECT_EQ(fileBytes(c.path), before);
        // The object is still alive here, so the failed commit itself has to have removed the
        // copy; the destructor has not run yet.
        EXPECT_EQ(folderEntries(dir.path()), entriesBefore);
    }
    XmpFile::setCopyObserverForTesting({});
}

TEST(XmpFile, UpdatesTheFileAndKeepsItsPermissions)
{
    const test::TempDir dir;
    const QString path = test::makeImage(dir.file(QStringLiteral("real.png")), 20, 20, "PNG");
    ASSERT_TRUE(
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    XmpFile xmp(path);
    ASSERT_TRUE(xmp.setProperty(Ns::Tiff, QStringLiteral("Artist"), QStringLiteral("someone")));
    ASSERT_TRUE(xmp.commit()) << xmp.errorString().toStdString();

    // Owner read and write plus group read is 0400 + 0200 + 0040 = 0640. A replacement left with a
    // private temporary file's usual 0600 would fail here.
    EXPECT_EQ(test::fileMode(path), 0640);
    EXPECT_TRUE(fileBytes(path).contains("someone"));
}

// Objects on several threads update their own files at the same time, and each file gets
// its own values, whatever the format; a failure on one thread (a format the toolkit cannot
// write) is reported on that thread only.
TEST(XmpFile, ObjectsOnSeveralThreadsUpdateTheirFilesAtOnce)
{
    const test::TempDir dir;
    constexpr int Threads = 8;
    constexpr int Rounds = 6;
    const char* const suffixes[] = {"jpg", "png", "tif", "txt"};
    std::vector<QString> files;
    for (int t = 0; t < Threads; ++t) {
        // Threads 0 and 4 get a JPEG, 1 and 5 a PNG, 2 and 6 a TIFF, 3 and 7 the text file, so
        // each format is also updated by two threads at once.
        const QString suffix = QLatin1String(suffixes[t % 4]);
        const QString path = dir.file(QStringLiteral("file%1.").arg(t) + suffix);
        if (suffix == QLatin1String("tif"))
            test::makeTiff(path);
        else if (suffix == QLatin1String("txt"))
            test::writeFile(path, "no picture");
        else
            test::makeImage(path, 40, 30, suffix == QLatin1String("png") ? "PNG" : "JPEG");
        files.push_back(path);
    }
    // Each thread writes its own element and the vectors keep their size, so no lock is needed. A
    // vector of bool would not do, as its neighbouring elements can share a byte.
    std::vector<int> written(Threads, 0);
    std::vector<QString> errors(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, t] {
            for (int round = 0; round < Rounds; ++round) {
                XmpFile xmp(files[t]);
                if (xmp.isOpen() &&
                    xmp.setProperty(Ns::Tiff, QStringLiteral("Artist"),
                                    QStringLiteral("artist %1 %2").arg(t).arg(round)) &&
                    xmp.setArray(Ns::DublinCore, QStringLiteral("subject"),
                                 {QStringLiteral("thread %1").arg(t)}) &&
                    xmp.commit())
                    ++written[t];
                else
                    errors[t] = xmp.errorString();
            }
        });
    }
    // Joining comes before the results are read, and a std::thread destroyed unjoined would end
    // the process.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t) {
        SCOPED_TRACE(files[t].toStdString());
        if (files[t].endsWith(QLatin1String(".txt"))) {
            EXPECT_EQ(written[t], 0);
            EXPECT_FALSE(errors[t].isEmpty());
            continue;
        }
        EXPECT_EQ(written[t], Rounds) << errors[t].toStdString();
        const QJsonObject tags = test::exiftoolTags(files[t]);
        // The last round wins: thread 2 leaves "artist 2 5" after its rounds 0 to 5.
        EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Creator")),
                  QStringLiteral("artist %1 %2").arg(t).arg(Rounds - 1));
        EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Subject")),
                  QStringLiteral("thread %1").arg(t));
    }
}

// A link is not followed: the file it points to may be anyone's.
TEST(XmpFile, RefusesALinkAndLeavesTheFileBehindItAsItWas)
{
    const test::TempDir dir;
    // A second folder keeps the link apart from its target, so a stray file beside either one
    // shows up.
    const test::TempDir elsewhere;
    const QString real = test::makeImage(elsewhere.file(QStringLiteral("real.png")), 20, 20, "PNG");
    const QByteArray before = fileBytes(real);
    const QString link = dir.file(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(real, link));

    XmpFile xmp(link);
    EXPECT_FALSE(xmp.isOpen());
    EXPECT_FALSE(xmp.setProperty(Ns::Tiff, QStringLiteral("Artist"), QStringLiteral("someone")));
    EXPECT_FALSE(xmp.commit());
    // The reason is read after two further failed calls, so those must not replace it with a
    // vaguer message.
    EXPECT_TRUE(xmp.errorString().contains(QStringLiteral("is a link")))
        << xmp.errorString().toStdString();

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(fileBytes(real), before);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("link.png")});
    EXPECT_EQ(folderEntries(elsewhere.path()), QStringList{QStringLiteral("real.png")});
}

// The toolkit turns a TIFF's DateTime into an XMP date and back on every update; a time
// on the full minute, or at midnight, must come back whole, not padded with blanks.
TEST(XmpFile, KeepsATiffDateTimeOnTheFullMinute)
{
    const test::TempDir dir;
    // The first and last times end in zero seconds; the middle one, with seconds of 07, is the
    // ordinary case to compare with.
    for (const char* written :
         {"2026:12:22 00:50:00", "2026:12:22 00:50:07", "2026:01:01 00:00:00"}) {
        SCOPED_TRACE(written);
        const QString path = dir.file(QStringLiteral("page.tif"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::white);
        platform::TiffPageOptions options;
        options.dateTime = QDateTime::fromString(QString::fromLatin1(written),
                                                 QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        ASSERT_TRUE(platform::TiffWriter::writeFile(path, image, options).ok());

        XmpFile xmp(path);
        ASSERT_TRUE(xmp.setProperty(Ns::Tiff, QStringLiteral("Artist"), QStringLiteral("someone")));
        ASSERT_TRUE(xmp.commit()) << xmp.errorString().toStdString();

        const QList<test::TiffDirectory> dirs = test::tiffDirectories(path);
        // The update must not add a directory, which would show as a second page.
        ASSERT_EQ(dirs.size(), 1);
        EXPECT_EQ(dirs.front().dateTime, QString::fromLatin1(written));
    }
}

}  // namespace
}  // namespace qrvn
