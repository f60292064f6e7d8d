/*
 * Checks the functions that copy tags from one file to another and strip them, using exiftool's
 * own results as the measure. The central test runs many sources against several output formats
 * and makes the same copy by up to three routes: copyexif on a file, exiftool directly, and
 * copyexifInto on bytes in memory. The results are reduced to sorted tag lines, from which details
 * that may rightly differ are removed, and then compared. Afterwards an XMP property is written
 * over the first two copies to see that they still agree. Smaller tests cover awkward names,
 * missing sources or tools, and a user's backup file that must survive.
 */
#include "platform/metadata/MetadataTools.h"

#include "platform/image/HeicWriter.h"
#include "platform/metadata/XmpFile.h"
#include "support/ExiftoolTags.h"
#include "support/FileChecks.h"
#include "support/MakerNoteFixtures.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace qrvn {

using platform::copyexif;
using platform::copyexifInto;
using platform::removeexif;
namespace {

using test::tagText;

class MetadataToolsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::haveExiftool())
            GTEST_SKIP() << "exiftool is not installed";
    }

    // Creates the folder when needed, so cases can name folders that do not exist yet. An empty
    // artist leaves the picture without that tag.
    QString jpeg(const QString& folder, const QString& name, const QString& artist) const
    {
        QDir().mkpath(folder);
        const QString path = test::makeImage(QDir(folder).filePath(name), 24, 16, "JPEG");
        if (!artist.isEmpty()) {
            EXPECT_TRUE(m_tool.writeTags(path, {QStringLiteral("-Artist=") + artist}).written());
        }
        return path;
    }

    // Reads the tag back from the file through exiftool, not from anything the copy reported.
    QString artist(const QString& path) const
    {
        return tagText(test::exiftoolTags(path), QStringLiteral("IFD0:Artist"));
    }

    test::TempDir m_dir;
    platform::Exiftool m_tool{QStringLiteral("/usr/bin/exiftool")};
};

TEST_F(MetadataToolsTest, CopyexifCopiesTheSourcesOwnTagsWhateverTheNames)
{
    // Names and folders are kept apart because copyexif takes them as separate arguments: source
    // name, source folder, target name, target folder.
    struct Case
    {
        const char* what;
        QString sourceFolder;
        QString sourceName;
        QString targetFolder;
        QString targetName;
    } cases[] = {
        {"blanks", m_dir.file(QStringLiteral("in put")), QStringLiteral("my scan.jpg"),
         m_dir.file(QStringLiteral("out put")), QStringLiteral("my scan 1.jpg")},
        {"quotes", m_dir.file(QStringLiteral("it's \"here\"")), QStringLiteral("O'Brien \"1\".jpg"),
         m_dir.file(QStringLiteral("out")), QStringLiteral("O'Brien \"1\" 1.jpg")},
        {"name codes and dashes", m_dir.file(QStringLiteral("-%d")), QStringLiteral("-a%f.jpg"),
         m_dir.file(QStringLiteral("-%d")), QStringLiteral("-atarget.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Artist holds the name of the case, so tags taken from another case's file would be
        // noticed. The target starts with an Artist of its own, which the copy has to replace.
        jpeg(c.sourceFolder, c.sourceName, QStringLiteral("source of ") + QLatin1String(c.what));
        const QString target = jpeg(c.targetFolder, c.targetName, QStringLiteral("target"));
        EXPECT_TRUE(copyexif(c.sourceName, c.sourceFolder, c.targetName, c.targetFolder, m_tool));
        EXPECT_EQ(artist(target), QStringLiteral("source of ") + QLatin1String(c.what));
    }
}

// The tags of a file as a set (the order of blocks in the file aside, and so where in the
// EXIF block the thumbnail sits: its bytes are compared instead); with `anyToolkit` the
// XMP writer's name is left out too: the in-process copy cannot call itself exiftool.
QStringList tagSet(const QString& path, bool anyToolkit = false)
{
    QStringList lines = test::exiftoolTagLines(path);
    for (QString& line : lines) {
        // The lines are changed in place. Here the value is cut off but the tag name stays, so a
        // copy that lacks the toolkit entry altogether still differs from one that has it.
        if (anyToolkit && line.startsWith(QLatin1String("[XMP-x] XMPToolkit :")))
            line = QStringLiteral("[XMP-x] XMPToolkit");
        // The offset is dropped in both modes, since the same thumbnail can sit at different
        // places in two equally good files.
        if (line.startsWith(QLatin1String("[IFD1] ThumbnailOffset :")))
            line = QStringLiteral("[IFD1] ThumbnailOffset");
        // A hash of the extracted thumbnail is added to its line, so two thumbnails that are
        // described alike but differ in content do not compare equal. MD5 serves only as a short
        // fingerprint here.
        if (line.startsWith(QLatin1String("[IFD1] ThumbnailImage :")))
            line += QStringLiteral(" of bytes ") +
                    QString::fromLatin1(
                        QCryptographicHash::hash(
                            test::exiftoolBinaryTag(path, QStringLiteral("ThumbnailImage")),
                            QCryptographicHash::Md5)
                            .toHex());
    }
    // Sorting makes the comparison independent of block order. Repeated lines are kept, so a tag
    // written twice does not match one written once.
    lines.sort();
    return lines;
}

// A maker-note directory of the camera's maker, in the byte order of the EXIF block exiftool
// writes: entries whose values sit in the entries, one of them (the serial number) a tag
// exiftool also copies into the EXIF directory.
QByteArray cameraMakerNote()
{
    QByteArray block;
    // Appends the value with its highest byte first: put(0x000C, 2) shifts by 8 and then by 0 and
    // adds the bytes 00 and 0C.
    const auto put = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            block += char((value >> (8 * (bytes - 1 - i))) & 0xFF);
    };
    // Each row is tag, type and value; the count is always 1 and is written separately below. Type
    // 4 is TIFF's 32-bit integer, so the value fits in the entry and needs no offset.
    const quint32 entries[][3] = {{0x0008, 4, 123456}, {0x000C, 4, 987654321}};
    put(std::size(entries), 2);
    // An entry takes 2 + 2 + 4 + 4 = 12 bytes. With the two-byte entry count in front and the four
    // zero bytes behind, which say that no further directory follows, the block is 2 + 2 * 12 + 4
    // = 30 bytes long.
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(1, 4);
        put(e[2], 4);
    }
    put(0, 4);
    return block;
}

// copyexif makes the common copies between JPEG files in process and leaves the rest to
// exiftool; either way the output holds exactly the tags exiftool's own copy gives it,
// also once the metadata texts are written over them.
TEST_F(MetadataToolsTest, CopyexifGivesTheTagsOfExiftoolsCopyForEveryOutputFormat)
{
    const QString in = m_dir.file(QStringLiteral("in"));
    QDir().mkpath(in);
    // Makes a source file in the input folder and writes the given tags with exiftool. An empty
    // list skips the write, which gives the bare picture.
    const auto source = [&](const QString& name, const char* format, const QStringList& tags) {
        const QString path = QDir(in).filePath(name);
        if (QLatin1String(format) == QLatin1String("TIFF"))
            test::makeTiff(path);
        else
            test::makeImage(path, 160, 120, format, QColor(90, 140, 200));
        if (!tags.isEmpty()) {
            EXPECT_TRUE(m_tool.writeTags(path, tags).written()) << qPrintable(name);
        }
        return path;
    };
    // Make and Model must stay the first two entries, because the list for the makers' pictures is
    // cut from this one with mid(2). Keywords is given twice on purpose: it is a list tag, and
    // both values have to survive the copy.
    const QStringList camera = {QStringLiteral("-Make=Canon"),
                                QStringLiteral("-Model=Canon EOS 5D"),
                                QStringLiteral("-Artist=A Photographer"),
                                QStringLiteral("-Copyright=(c) A Photographer"),
                                QStringLiteral("-DateTimeOriginal=2024:05:06 07:08:09"),
                                QStringLiteral("-ExposureTime=1/125"),
                                QStringLiteral("-FNumber=5.6"),
                                QStringLiteral("-ISO=200"),
                                QStringLiteral("-IPTC:By-line=A Photographer"),
                                QStringLiteral("-IPTC:Keywords=one"),
                                QStringLiteral("-IPTC:Keywords=two"),
                                QStringLiteral("-IPTC:Caption-Abstract=A caption"),
                                QStringLiteral("-XMP-dc:Title=A picture"),
                                QStringLiteral("-XMP-dc:Subject=bench"),
                                QStringLiteral("-XMP-dc:Creator=XMP creator")};
    // What a camera adds besides: a thumbnail in IFD1, GPS and an interoperability index.
    const QString thumbnail = test::makeImage(m_dir.file(QStringLiteral("thumbnail.jpeg")), 40, 30,
                                              "JPEG", QColor(200, 90, 60));
    // The "<=" form makes exiftool read the value from a file, which is why the thumbnail, and
    // later the maker note, are first written to disk.
    const QStringList extras = {QStringLiteral("-ThumbnailImage<=") + thumbnail,
                                QStringLiteral("-GPSLatitude=48.5"),
                                QStringLiteral("-GPSLatitudeRef=N"),
                                QStringLiteral("-GPSLongitude=2.25"),
                                QStringLiteral("-GPSLongitudeRef=E"),
                                QStringLiteral("-GPSAltitude=35"),
                                QStringLiteral("-GPSAltitudeRef=0"),
                                QStringLiteral("-GPSTimeStamp=07:08:09"),
                                QStringLiteral("-GPSDateStamp=2024:05:06"),
                                QStringLiteral("-GPSMapDatum=WGS-84"),
                                QStringLiteral("-InteropIndex=R98")};
    // A maker note of the camera's maker, written as a block.
    const QString makerNote =
        test::writeFile(m_dir.file(QStringLiteral("makernote.bin")), cameraMakerNote());
    // One row of the test matrix. The jpeg flag is also an expectation: it states whether
    // copyexifInto must accept this source when the output is a JPEG.
    struct Source
    {
        std::string what;
        QString path;
        bool jpeg;              // copied in process into a JPEG output
        bool jpegOnly = false;  // only into JPEG outputs (exiftool makes the others alike)
    };
    // The last three sources are marked false. TIFF and PNG are not JPEG files, and the JPEG with
    // a comment and flash is one that the in-process copy must leave to exiftool. The "#" in
    // -Flash#=16 passes the raw number instead of a description.
    std::vector<Source> sources = {
        {"camera JPEG", source(QStringLiteral("camera.jpg"), "JPEG", camera), true},
        {"camera JPEG with a thumbnail, GPS and an interoperability index",
         source(QStringLiteral("gps.jpg"), "JPEG", camera + extras), true},
        {"camera JPEG with maker notes",
         source(QStringLiteral("makernote.jpg"), "JPEG",
                camera + extras + QStringList{QStringLiteral("-MakerNotes<=") + makerNote}),
         true},
        {"bare JPEG", source(QStringLiteral("bare.jpg"), "JPEG", {}), true},
        {"JPEG with a comment and flash",
         source(QStringLiteral("flash.jpg"), "JPEG",
                {QStringLiteral("-Comment=a comment"), QStringLiteral("-Flash#=16")}),
         false},
        {"TIFF",
         source(QStringLiteral("scan.tif"), "TIFF",
                {QStringLiteral("-Artist=A Scanner"), QStringLiteral("-XMP-dc:Title=A scan")}),
         false},
        {"PNG",
         source(QStringLiteral("drawing.png"), "PNG", {QStringLiteral("-XMP-dc:Title=A drawing")}),
         false},
    };
    // A camera picture of each maker, with the maker's own maker note.
    const QStringList body = camera.mid(2);  // the maker's Make and Model come with its note
    // Each maker adds a source of its own, named after the maker. The maker note goes in after the
    // ordinary tags, and both flags are set, so these files are copied in process and tried with
    // JPEG output only.
    for (const test::CameraMakerNote& note : test::cameraMakerNotes()) {
        const QString path =
            source(QStringLiteral("%1.jpg").arg(QLatin1String(note.maker)), "JPEG", body + extras);
        EXPECT_TRUE(test::writeMakerNote(path, note)) << note.maker;
        sources.push_back({std::string(note.maker) + " camera JPEG", path, true, true});
    }
    // The extension alone decides how the empty output is made, so the names given to ours, theirs
    // and probe must end in the format.
    const auto target = [&](const QString& path) {
        if (path.endsWith(QLatin1String(".tif")))
            test::makeTiff(path);
        else if (path.endsWith(QLatin1String(".heic")))
            platform::HeicWriter::write(QImage(64, 48, QImage::Format_RGB32), path);
        else
            test::makeImage(path, 64, 48, path.endsWith(QLatin1String(".png")) ? "PNG" : "JPEG");
        return path;
    };
    // HEIC joins only where an encoder is present. The seven fixed sources then give 28
    // combinations, otherwise 21, and each maker adds one more.
    QStringList formats = {QStringLiteral("jpg"), QStringLiteral("tif"), QStringLiteral("png")};
    if (platform::HeicWriter::encoderAvailable())
        formats << QStringLiteral("heic");

    const QString out = m_dir.file(QStringLiteral("out"));
    QDir().mkpath(out);
    for (const auto& s : sources) {
        for (const QString& format : formats) {
            if (s.jpegOnly && format != QLatin1String("jpg"))
                continue;
            SCOPED_TRACE(s.what + " to " + format.toStdString());
            // One written file in three copies, so that the routes start from the same bytes.
            const QString ours = target(QDir(out).filePath(QStringLiteral("ours.") + format));
            const QString theirs = QDir(out).filePath(QStringLiteral("theirs.") + format);
            const QString probe = QDir(out).filePath(QStringLiteral("probe.") + format);
            // QFile::copy does not overwrite an existing file, so the removal at the end of each
            // round is needed for the next round with the same format to get past this line.
            ASSERT_TRUE(QFile::copy(ours, theirs) && QFile::copy(ours, probe));
            EXPECT_TRUE(copyexif(QFileInfo(s.path).fileName(), in, QFileInfo(ours).fileName(), out,
                                 m_tool));
            EXPECT_TRUE(m_tool.copyTags(s.path, theirs).written());
            // The first comparison leaves out the name of the XMP writer, since the two routes may
            // rightly differ in it.
            const QStringList expected = tagSet(theirs, true);
            // Without this check two files that could not be read would both give an empty list
            // and pass as equal.
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(tagSet(ours, true), expected);

            // The JPEG writer's route: the copy made on the bytes before they are written,
            // taken exactly where the copy is made in process.
            QFile probeFile(probe);
            ASSERT_TRUE(probeFile.open(QIODevice::ReadOnly));
            QByteArray bytes = probeFile.readAll();
            probeFile.close();
            const bool inMemory = copyexifInto(QFileInfo(s.path).fileName(), in, bytes, m_tool);
            // Checked in both directions: accepting a source that should go to exiftool is as much
            // an error as declining one that can be copied in process.
            EXPECT_EQ(inMemory, s.jpeg && format == QLatin1String("jpg"));
            if (inMemory) {
                // The changed bytes are put back in a file because tagSet reads its tags from a
                // path. When copyexifInto declines, the probe is not looked at any further.
                test::writeFile(probe, bytes);
                EXPECT_EQ(tagSet(probe, true), expected);
            }

            // The metadata step's texts go over the copies through the XMP toolkit.
            for (const QString& path : {ours, theirs}) {
                platform::XmpFile xmp(path);
                // A file that the toolkit does not open is passed over and stays as the copy left
                // it.
                if (xmp.isOpen()) {
                    EXPECT_TRUE(xmp.setProperty(platform::XmpFile::Namespace::Tiff,
                                                QStringLiteral("Software"), QStringLiteral("Q")));
                    EXPECT_TRUE(xmp.commit());
                }
            }
            // This time the toolkit's name is compared too. After the commit the same toolkit has
            // written the XMP of both files, so the difference allowed above should be gone.
            EXPECT_EQ(tagSet(ours), tagSet(theirs));
            for (const QString& path : {ours, theirs, probe})
                QFile::remove(path);
        }
    }
}

TEST_F(MetadataToolsTest, AMissingSourceOrToolLeavesTheTargetAsItWas)
{
    const QString target =
        jpeg(m_dir.path(), QStringLiteral("target.jpg"), QStringLiteral("target"));
    jpeg(m_dir.path(), QStringLiteral("source.jpg"), QStringLiteral("source"));
    // Bytes and listing are recorded once, and the check at the end covers the three failing calls
    // together.
    const QByteArray before = test::fileBytes(target);
    const QStringList entries = test::folderEntries(m_dir.path());

    EXPECT_FALSE(copyexif(QStringLiteral("missing.jpg"), m_dir.path(), QStringLiteral("target.jpg"),
                          m_dir.path(), m_tool));
    // Both files are JPEGs, the pair that can be copied in process, yet with an empty tool path
    // the call still has to return false and leave the target alone.
    EXPECT_FALSE(copyexif(QStringLiteral("source.jpg"), m_dir.path(), QStringLiteral("target.jpg"),
                          m_dir.path(), platform::Exiftool(QString())));
    EXPECT_FALSE(removeexif(target, platform::Exiftool(QString())));

    EXPECT_EQ(test::fileBytes(target), before);
    EXPECT_EQ(test::folderEntries(m_dir.path()), entries);
}

TEST_F(MetadataToolsTest, RemoveexifStripsTheTagsAndKeepsAUsersOriginal)
{
    const QString target = jpeg(m_dir.path(), QStringLiteral("x.jpg"), QStringLiteral("someone"));
    // This is the name under which exiftool would keep its backup of x.jpg, now held by a file
    // that is not exiftool's.
    const QString original =
        test::writeFile(target + QStringLiteral("_original"), "the user's own file");

    EXPECT_TRUE(removeexif(target, m_tool));

    EXPECT_EQ(artist(target), QString());
    EXPECT_EQ(test::fileBytes(original), QByteArray("the user's own file"));
    // The listing has to show both files and nothing more, so the user's file is neither removed
    // nor joined by another copy.
    EXPECT_EQ(test::folderEntries(m_dir.path()),
              (QStringList{QStringLiteral("x.jpg"), QStringLiteral("x.jpg_original")}));
}

}  // namespace
}  // namespace qrvn
