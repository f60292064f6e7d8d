#include "engine/outputs/MetadataWriter.h"

#include "engine/context/ConversionSnapshot.h"
#include "engine/outputs/OutputSource.h"
#include "engine/outputs/ResolutionStamp.h"
#include "inputlist/ConversionList.h"
#include "inputlist/JobTable.h"
#include "inputlist/RowAdder.h"
#include "inputlist/ScriptedPasswordPrompt.h"
#include "mainwindow/ControlModel.h"
#include "pdf/finishing/EncryptSavePdf.h"
#include "platform/metadata/MetadataTools.h"
#include "platform/metadata/XmpFile.h"
#include "platform/pdf/QpdfDocument.h"
#include "support/ExiftoolTags.h"
#include "support/FakeFreeSpace.h"
#include "support/FileChecks.h"
#include "support/PdfChecks.h"
#include "support/StageHarness.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace qrvn {

using platform::copyexif;
namespace {

using test::tagText;

// The in-process and HEIC routes are expected to store this text whole, while the exiftool
// fallback is expected to leave just the word before the version.
const QString Software = QStringLiteral("Quorvane v5.1.9");
const QString SystemExiftool = QStringLiteral("/usr/bin/exiftool");
// Quotes of every kind, a backslash and a grave accent: all stored as typed.
const QString Author = QStringLiteral("O\"Brien \u201cJr\u201d \u2018x\u2019 \\ `y`");

// Compares all seven texts. A field added to MetadataTexts has to be added here and in describe,
// or a difference in it would pass unnoticed.
bool sameTexts(const MetadataTexts& a, const MetadataTexts& b)
{
    return a.title == b.title && a.subject == b.subject && a.keywords == b.keywords &&
           a.author == b.author && a.copyright == b.copyright && a.resolution == b.resolution &&
           a.software == b.software;
}

// The brackets make leading and trailing blanks visible in a failure message, which matters
// because several expected values are a single space.
std::string describe(const MetadataTexts& t)
{
    // One arg call with all the texts fills the places in a single pass, so a text that itself
    // holds something like %1 is not expanded again.
    return QStringLiteral("title[%1] subject[%2] keywords[%3] author[%4] copyright[%5] "
                          "resolution[%6] software[%7]")
        .arg(t.title, t.subject, t.keywords, t.author, t.copyright, t.resolution, t.software)
        .toStdString();
}

TEST(MetadataTexts, ComeFromTheRowOrTheJobAndAreNeverEmpty)
{
    // Row 0 has blanks around its texts so that trimming shows. Row 1 covers the kinds of blank
    // cell: an empty string, spaces and a tab.
    const JobTable table({
        {QStringLiteral("a.tif"), QStringLiteral("1"), QStringLiteral("1"),
         QStringLiteral("  Row title "), QStringLiteral(" Row subject"), QStringLiteral("k1, k2 "),
         QStringLiteral(" ") + Author + QStringLiteral(" ")},
        {QStringLiteral("b.tif"), QStringLiteral("1"), QStringLiteral("1"), QString(),
         QStringLiteral("   "), QStringLiteral("\t"), QString()},
    });
    ConversionSnapshot job;
    job.mpdftitle = QStringLiteral("Job title");
    job.mpdfsubject = QString();
    job.mpdfkeywords = QStringLiteral("jk");
    job.mpdfauthorname = QStringLiteral("Job author");

    const QString src = QStringLiteral("Source \u00a9");
    const QString space = QStringLiteral(" ");
    const MetadataTexts rowTexts{QStringLiteral("Row title"),
                                 QStringLiteral("Row subject"),
                                 QStringLiteral("k1, k2"),
                                 Author,
                                 src,
                                 QStringLiteral("300"),
                                 Software};
    const MetadataTexts jobTexts{QStringLiteral("Job title"),
                                 space,
                                 QStringLiteral("jk"),
                                 QStringLiteral("Job author"),
                                 src,
                                 QStringLiteral("300"),
                                 Software};
    auto blankRow = rowTexts;
    blankRow.title = blankRow.subject = blankRow.keywords = blankRow.author = space;
    // Gives the row's texts with one field replaced, so a case states just what it changes.
    auto copyright = [&](const QString& text) {
        MetadataTexts t = rowTexts;
        t.copyright = text;
        return t;
    };
    auto resolution = [&](const QString& text) {
        MetadataTexts t = rowTexts;
        t.resolution = text;
        return t;
    };
    const QString setting = QStringLiteral("  (c) Us ");
    const QString seventyTwo = QStringLiteral("72");
    struct Case
    {
        const char* what;
        qint64 row;
        bool useForAll;
        QString copyrightTag;
        QString ocopyright;
        // Values below 72 are raised to 72, so 71 and 0 both give the text 72, while 300 passes
        // through. updatedpi has no such lower limit.
        qint64 dpi;
        MetadataTexts expected;
    } cases[] = {
        {"row cells, trimmed", 0, false, {}, src, 300, rowTexts},
        {"blank row cells become one space", 1, false, {}, src, 300, blankRow},
        {"row -1 takes the job", -1, false, {}, src, 300, jobTexts},
        {"any negative row takes the job", -7, false, {}, src, 300, jobTexts},
        {"use for all takes the job", 0, true, {}, src, 300, jobTexts},
        {"copyright setting, untrimmed", 0, false, setting, src, 300, copyright(setting)},
        {"blank copyright setting falls back", 0, false, QStringLiteral("  "), src, 300, rowTexts},
        {"source without copyright", 0, false, {}, QString(), 300, copyright(space)},
        {"dpi 72", 0, false, {}, src, 72, resolution(seventyTwo)},
        {"dpi 71 writes 72", 0, false, {}, src, 71, resolution(seventyTwo)},
        {"dpi 0 writes 72", 0, false, {}, src, 0, resolution(seventyTwo)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConversionSnapshot snapshot = job;
        snapshot.museforallmeta = c.useForAll;
        snapshot.mcopyrighttag = c.copyrightTag;
        const MetadataTexts texts =
            metadataTexts(snapshot, table, c.row, c.ocopyright, c.dpi, Software);
        EXPECT_TRUE(sameTexts(texts, c.expected)) << describe(texts);
    }
    // The table has rows 0 and 1, so 2 is the first index past its end. Such a row must throw and
    // not quietly fall back to the job's texts, as a negative row does.
    EXPECT_THROW(metadataTexts(job, table, 2, QString(), 300, Software), std::out_of_range);
}

MetadataTexts sampleTexts()
{
    return {QStringLiteral("The title"),
            QStringLiteral("-The subject"),
            QStringLiteral("k1, k2"),
            Author,
            QStringLiteral("\u00a9 2024 \"Us\""),
            QStringLiteral("300"),
            Software};
}

// A small HEIC written by libheif, or "" when it has no HEVC encoder here.
QString makeHeic(const QString& path)
{
    heif_init(nullptr);
    // This is checked before anything is allocated, so the early return has nothing to release.
    // Callers take the empty path as a reason to skip the HEIC part.
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        return QString();
    const int width = 64, height = 48;
    heif_image* image = nullptr;
    // Interleaved RGB is one plane of three bytes a pixel, which is why a single plane of 8 bits
    // is added and filled below.
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Rows start stride bytes apart, and libheif may make the stride longer than the 64 * 3 = 192
    // bytes of pixels. Stepping by stride and filling 192 bytes keeps each row in its place.
    for (int y = 0; y < height; ++y)
        std::fill(plane + y * stride, plane + y * stride + width * 3, uint8_t(0x80));
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    // The two null arguments ask for the default encoding options and for no handle to the encoded
    // image, so no handle needs releasing later.
    const heif_error encoded = heif_context_encode_image(context, image, encoder, nullptr, nullptr);
    // After a failed encode nothing is written and the encode error is carried over, so the one
    // check at the end covers both steps.
    const heif_error written =
        encoded.code == heif_error_Ok
            ? heif_context_write_to_file(context, QFile::encodeName(path).constData())
            : encoded;
    // Releasing before the result is returned lets the success and the failure path share the same
    // cleanup.
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
    return written.code == heif_error_Ok ? path : QString();
}

// Common ground of the file tests. googletest builds a new fixture object for each test, so each
// one starts with its own folder and its listing can be compared exactly.
class MetadataWriterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so the tests need no check of
        // their own. The tests that pass in a missing exiftool are skipped too, as most of them
        // read tags back with it.
        if (!test::haveExiftool())
            GTEST_SKIP() << "exiftool is needed to write and read the files";
    }

    test::TempDir m_dir;
    // The tool handed to the code under test. Tests of the case without exiftool build a local one
    // named missing and pass that instead.
    platform::Exiftool m_tool{SystemExiftool};
};

// One parameter of UpdateNotesNew. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores.
struct WrittenFile
{
    const char* name;
    const char* fileName;
    // Passed as the format argument. It is separate from the file name because the HEIC route is
    // chosen by this text; the values listed below must all lead to the XMP route.
    const char* format;
    // Where the resolution is looked up: for JPEG and TIFF in the file's own IFD0 tags, for PNG in
    // the XMP packet.
    const char* resolutionKey;
};

// Inherits the fixture for its folder, tool and exiftool check, and the parameter interface so
// that the same body runs once for each WrittenFile.
class UpdateNotesNew : public MetadataWriterTest, public testing::WithParamInterface<WrittenFile>
{
};

TEST_P(UpdateNotesNew, AFreshOutputGetsEveryTextThroughANewPacket)
{
    const QString fileName = QString::fromLatin1(GetParam().fileName);
    const QString path = m_dir.file(fileName);
    // The file's real content follows the extension of its name, not the format parameter:
    // out.jpeg falls through to the last branch and is made as a JPEG.
    if (fileName.endsWith(QLatin1String(".tif")))
        test::makeTiff(path);
    else
        test::makeImage(path, 40, 30, fileName.endsWith(QLatin1String(".png")) ? "PNG" : "JPEG");

    // The returned route is checked as well as the tags, because the exiftool fallback could leave
    // similar values and hide that the XMP toolkit had failed.
    EXPECT_EQ(updatenotesnew(fileName, m_dir.path(), QString::fromLatin1(GetParam().format),
                             sampleTexts(), m_tool),
              MetadataRoute::Xmp);

    const QJsonObject tags = test::exiftoolTags(path);
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Creator")), Author);
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Rights")), QStringLiteral("\u00a9 2024 \"Us\""));
    // The whole keyword text is stored as one entry, not split at the comma.
    // RowKeywordsReachEveryOutputAsTheSourceGaveThem checks this more strictly.
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Subject")), QStringLiteral("k1, k2"));
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Description")), QStringLiteral("-The subject"));
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-xmp:CreatorTool")), Software);
    EXPECT_EQ(tagText(tags, QLatin1String(GetParam().resolutionKey)), QStringLiteral("300"));
    // The XMP route writes no title.
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Title")), QString());
    // Just the output may be left, so a backup or temporary file that a step forgot would fail
    // here.
    EXPECT_EQ(test::folderEntries(m_dir.path()), QStringList{fileName});
}

// The last argument names each run after its parameter, so a failure reads as .../Png instead of
// .../1. FormatOtherThanHeic passes jpeg where the first case passes jpg, and must take the same
// route.
INSTANTIATE_TEST_SUITE_P(
    Outputs, UpdateNotesNew,
    testing::Values(WrittenFile{"Jpeg", "out.jpg", "jpg", "IFD0:XResolution"},
                    WrittenFile{"Png", "out.png", "png", "XMP-tiff:XResolution"},
                    WrittenFile{"Tiff", "out.tif", "tif", "IFD0:XResolution"},
                    WrittenFile{"FormatOtherThanHeic", "out.jpeg", "jpeg", "IFD0:XResolution"}),
    [](const testing::TestParamInfo<WrittenFile>& info) { return std::string(info.param.name); });

// What a copy of the source's tags (or the writer's own copyright tag) leaves in an output
// before the texts are written: the language alternatives dc:rights and dc:description,
// also in a form another writer may have left. The texts go in without exiftool.
TEST_F(MetadataWriterTest, APacketThatHoldsRightsAndDescriptionTakesTheTextsInProcess)
{
    using Ns = platform::XmpFile::Namespace;
    enum class Holds { LanguageAlternatives, PlainTexts, NativeCopyright };
    const struct Case
    {
        const char* what;
        const char* fileName;
        Holds holds;
        bool nativeTags;  // the toolkit carries the values into the file's own tags
    } cases[] = {
        {"jpeg", "held.jpg", Holds::LanguageAlternatives, true},
        {"png", "held.png", Holds::LanguageAlternatives, false},
        {"tiff", "held.tif", Holds::LanguageAlternatives, true},
        {"jpeg, plain texts", "plain.jpg", Holds::PlainTexts, true},
        {"tiff copyright tag", "tagged.tif", Holds::NativeCopyright, true},
    };
    // Passed to updatenotesnew in place of m_tool. The expected route is still Xmp, so the texts
    // must arrive without help from the tool.
    const platform::Exiftool missing{QString()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString fileName = QString::fromLatin1(c.fileName);
        const QString path = m_dir.file(fileName);
        test::TiffOptions tiff;
        if (c.holds == Holds::NativeCopyright)
            tiff.copyright = QStringLiteral("Source rights");
        if (fileName.endsWith(QLatin1String(".tif")))
            test::makeTiff(path, tiff);
        else
            test::makeImage(path, 40, 30,
                            fileName.endsWith(QLatin1String(".png")) ? "PNG" : "JPEG");
        if (c.holds != Holds::NativeCopyright) {
            // The XmpFile lives just inside this block, so it is gone before updatenotesnew opens
            // the same path.
            platform::XmpFile xmp(path);
            for (const char* name : {"rights", "description"}) {
                // Gives "Source rights" and "Source description", texts that differ from
                // sampleTexts, so a value that was not replaced shows up in the checks below.
                const QString text = QStringLiteral("Source ") + QLatin1String(name);
                ASSERT_TRUE(c.holds == Holds::PlainTexts
                                ? xmp.setProperty(Ns::DublinCore, QLatin1String(name), text)
                                : xmp.setLocalizedText(Ns::DublinCore, QLatin1String(name), text));
            }
            ASSERT_TRUE(xmp.commit()) << xmp.errorString().toStdString();
        }

        // The format is tif for the JPEG and PNG files too; any format other than HEIC must lead
        // to the same route, whatever the file is.
        EXPECT_EQ(
            updatenotesnew(fileName, m_dir.path(), QStringLiteral("tif"), sampleTexts(), missing),
            MetadataRoute::Xmp);

        const QJsonObject tags = test::exiftoolTags(path);
        const QString copyright = QStringLiteral("\u00a9 2024 \"Us\"");
        EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Rights")), copyright);
        EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Description")),
                  QStringLiteral("-The subject"));
        EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Creator")), Author);
        EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Subject")), QStringLiteral("k1, k2"));
        EXPECT_EQ(tagText(tags, QStringLiteral("XMP-xmp:CreatorTool")), Software);
        if (c.nativeTags) {
            EXPECT_EQ(tagText(tags, QStringLiteral("IFD0:Copyright")), copyright);
            EXPECT_EQ(tagText(tags, QStringLiteral("IFD0:Artist")), Author);
            EXPECT_EQ(tagText(tags, QStringLiteral("IFD0:Software")), Software);
        }
    }
    // No case removes its file, so all five outputs must be here, in name order and with nothing
    // beside them.
    EXPECT_EQ(test::folderEntries(m_dir.path()),
              (QStringList{QStringLiteral("held.jpg"), QStringLiteral("held.png"),
                           QStringLiteral("held.tif"), QStringLiteral("plain.jpg"),
                           QStringLiteral("tagged.tif")}));
}

TEST_F(MetadataWriterTest, OwnValuesOverwriteTheCopiedSourceTagsAndTheRestStays)
{
    // The name holds %f, which exiftool expands to a file name in some of its arguments. The copy
    // has to find this very file, so the name must be taken literally.
    const QString source =
        test::makeImage(m_dir.file(QStringLiteral("src %f.jpg")), 40, 30, "JPEG");
    // Two tags with different fates: the artist has a counterpart in sampleTexts and must be
    // replaced, while the title has none on the XMP route and must stay.
    ASSERT_TRUE(m_tool
                    .writeTags(source, {QStringLiteral("-Artist=Source artist"),
                                        QStringLiteral("-XMP-dc:Title=Source title")})
                    .written());
    test::makeImage(m_dir.file(QStringLiteral("out.jpg")), 40, 30, "JPEG");

    // The copy comes first because both steps write the author. In the opposite order the source's
    // artist would replace the output's own.
    ASSERT_TRUE(copyexif(QStringLiteral("src %f.jpg"), m_dir.path(), QStringLiteral("out.jpg"),
                         m_dir.path(), m_tool));
    ASSERT_EQ(updatenotesnew(QStringLiteral("out.jpg"), m_dir.path(), QStringLiteral("jpg"),
                             sampleTexts(), m_tool),
              MetadataRoute::Xmp);

    const QJsonObject tags = test::exiftoolTags(m_dir.file(QStringLiteral("out.jpg")));
    // The author is checked in both places because the copy filled the native tag. Updating the
    // packet alone would leave "Source artist" in IFD0.
    EXPECT_EQ(tagText(tags, QStringLiteral("IFD0:Artist")), Author);
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Creator")), Author);
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Title")), QStringLiteral("Source title"));
}

TEST_F(MetadataWriterTest, HeicGetsItsTextsInExifAndXmp)
{
    // The file is written in the fixture's folder, so a successful encode leaves the output itself
    // there and nothing else.
    const QString path = makeHeic(m_dir.file(QStringLiteral("out.heic")));
    if (path.isEmpty())
        GTEST_SKIP() << "libheif cannot encode HEVC here";

    // The format is given in capitals here and in small letters in other tests; both spellings
    // must lead to the HEIC route.
    EXPECT_EQ(updatenotesnew(QStringLiteral("out.heic"), m_dir.path(), QStringLiteral("HEIC"),
                             sampleTexts(), m_tool),
              MetadataRoute::Heic);

    const QJsonObject tags = test::exiftoolTags(path);
    EXPECT_EQ(tagText(tags, QStringLiteral("IFD0:Artist")), Author);
    EXPECT_EQ(tagText(tags, QStringLiteral("IFD0:Copyright")),
              QStringLiteral("\u00a9 2024 \"Us\""));
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Rights")), QStringLiteral("\u00a9 2024 \"Us\""));
    // Unlike the XMP route, this one writes the title, and it goes into the image description tag.
    EXPECT_EQ(tagText(tags, QStringLiteral("IFD0:ImageDescription")), QStringLiteral("The title"));
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Subject")), QStringLiteral("k1, k2"));
    EXPECT_EQ(tagText(tags, QStringLiteral("IFD0:XResolution")), QStringLiteral("300"));
    EXPECT_EQ(tagText(tags, QStringLiteral("IFD0:Software")), Software);
    EXPECT_EQ(test::folderEntries(m_dir.path()), QStringList{QStringLiteral("out.heic")});
}

TEST_F(MetadataWriterTest, AFileTheToolkitCannotWriteGetsTheExiftoolFallback)
{
    // The XMP toolkit opens a PDF but cannot put a packet into it.
    const QString path = test::makePdf(m_dir.file(QStringLiteral("out.pdf")), 1);
    // exiftool gives its backup copies this suffix. A file that already has the name belongs to
    // someone else, so the update must neither replace nor delete it.
    const QString original =
        test::writeFile(path + QStringLiteral("_original"), "the user's own file");

    EXPECT_EQ(updatenotesnew(QStringLiteral("out.pdf"), m_dir.path(), QStringLiteral("tif"),
                             sampleTexts(), m_tool),
              MetadataRoute::Exiftool);

    const QJsonObject tags = test::exiftoolTags(path);
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-tiff:Artist")), Author);
    // The fallback does write a title, which the XMP route leaves out, so the set of tags in an
    // output depends on the route taken.
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Title")), QStringLiteral("The title"));
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-dc:Description")), QStringLiteral("-The subject"));
    EXPECT_EQ(tagText(tags, QStringLiteral("PDF:Keywords")), QStringLiteral("k1, k2"));
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-tiff:XResolution")), QStringLiteral("300"));
    // Just the first word of the software text is expected on this route, without the version that
    // the other routes store.
    EXPECT_EQ(tagText(tags, QStringLiteral("XMP-tiff:Software")), QStringLiteral("Quorvane"));
    EXPECT_EQ(test::fileBytes(original), QByteArray("the user's own file"));
    // Both files must be listed: the output, and the file that was there before the update under
    // the backup name.
    EXPECT_EQ(test::folderEntries(m_dir.path()),
              (QStringList{QStringLiteral("out.pdf"), QStringLiteral("out.pdf_original")}));
}

TEST_F(MetadataWriterTest, WithoutExiftoolAFileTheToolkitCannotWriteStaysAsItWas)
{
    const QString path = test::makePdf(m_dir.file(QStringLiteral("out.pdf")), 1);
    // Kept to compare the whole file later, since a failed attempt that rewrote the PDF without
    // changing a tag would not show in a tag check.
    const QByteArray before = test::fileBytes(path);
    const platform::Exiftool missing{QString()};

    // NotWritten tells the caller that neither way worked. It differs from Refused, which is the
    // answer for an output that is a link.
    EXPECT_EQ(updatenotesnew(QStringLiteral("out.pdf"), m_dir.path(), QStringLiteral("png"),
                             sampleTexts(), missing),
              MetadataRoute::NotWritten);
    // The resolution stamp must give up in the same way, and the byte comparison below covers both
    // calls together.
    EXPECT_EQ(updatedpi(QStringLiteral("out.pdf"), m_dir.path(), 300, Software, missing),
              MetadataRoute::NotWritten);
    EXPECT_EQ(test::fileBytes(path), before);
    EXPECT_EQ(test::folderEntries(m_dir.path()), QStringList{QStringLiteral("out.pdf")});
}

// An output is a file the writer has just made; one that is a link is refused, so that no
// metadata step edits the file it points to (which lies outside the save-in folder).
TEST_F(MetadataWriterTest, AnOutputThatIsALinkIsRefusedAndTheFileBehindItStaysAsItWas)
{
    // A second folder, outside m_dir, holds the real files, so an edit that followed the link
    // would land there and be found.
    const test::TempDir elsewhere;
    const QString source =
        test::makeImage(m_dir.file(QStringLiteral("source.jpg")), 40, 30, "JPEG");
    // Gives copyexif a tag to carry over. Without one, an unchanged target would not show that the
    // copy was refused.
    ASSERT_TRUE(m_tool.writeTags(source, {QStringLiteral("-Artist=Source artist")}).written());
    const struct Case
    {
        const char* what;
        const char* fileName;
        // Runs one step on the link and returns true when the step refused it. copyexif reports a
        // plain bool and no route, so its lambda negates the result.
        std::function<bool(const QString& name)> step;
    } cases[] = {
        {"updatenotesnew", "out.jpg",
         [&](const QString& name) {
             return updatenotesnew(name, m_dir.path(), QStringLiteral("jpg"), sampleTexts(),
                                   m_tool) == MetadataRoute::Refused;
         }},
        {"updatenotesnew, heic", "out.heic",
         [&](const QString& name) {
             return updatenotesnew(name, m_dir.path(), QStringLiteral("heic"), sampleTexts(),
                                   m_tool) == MetadataRoute::Refused;
         }},
        {"updatedpi", "out.png",
         [&](const QString& name) {
             return updatedpi(name, m_dir.path(), 300, Software, m_tool) == MetadataRoute::Refused;
         }},
        {"copyexif", "out.jpg",
         [&](const QString& name) {
             return !copyexif(QStringLiteral("source.jpg"), m_dir.path(), name, m_dir.path(),
                              m_tool);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString fileName = QString::fromLatin1(c.fileName);
        // For out.heic the content is really a JPEG. That is enough, because the step has to
        // refuse the link whatever the file behind it holds.
        const QString real =
            test::makeImage(elsewhere.file(fileName), 40, 30,
                            fileName.endsWith(QLatin1String(".png")) ? "PNG" : "JPEG");
        const QByteArray before = test::fileBytes(real);
        const QString link = m_dir.file(fileName);
        ASSERT_TRUE(QFile::link(real, link));

        EXPECT_TRUE(c.step(fileName));

        // The link must still be a link. A step that writes a new file and renames it over the old
        // name would leave the target intact yet replace the link with a regular file.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(test::fileBytes(real), before);
        EXPECT_EQ(test::folderEntries(elsewhere.path()), QStringList{fileName});
        // Two cases use out.jpg, and QFile::link fails on a name that exists, so the link and its
        // target are both removed before the next case. Removing the link does not touch the
        // target.
        ASSERT_TRUE(QFile::remove(link));
        ASSERT_TRUE(QFile::remove(real));
    }
    EXPECT_EQ(test::folderEntries(m_dir.path()), QStringList{QStringLiteral("source.jpg")});
}

// An output whose disk cannot hold the copy an update takes keeps its tags as they are,
// and the run's log names it with what is missing; with room enough it is updated.
TEST_F(MetadataWriterTest, AnOutputItsDiskCannotUpdateIsLeftAsItIsAndTheRunSaysSo)
{
    // 4 MiB, that is 4194304 bytes: the room the step is expected to want on top of the file's own
    // size.
    constexpr qint64 spare = qint64(4) << 20;
    const struct
    {
        const char* what;
        // With this on, the step writes all the texts; with it off, the resolution and software
        // alone. The check for free space must guard both.
        bool includeExif;
    } cases[] = {{"texts", true}, {"resolution only", false}};
    for (const auto& c : cases) {
        test::TiffOptions large;
        large.width = 1000;
        large.height = 700;
        // The file starts at 72 dpi, so the 300 expected after a successful update cannot have
        // been there before.
        large.dpi = 72;
        const QString path = test::makeTiff(m_dir.file(QStringLiteral("big.tif")), large);
        const QByteArray before = test::fileBytes(path);
        const qint64 needed = before.size() + spare;
        // The two sides of the limit: exactly enough must update the file, one byte less must
        // leave it alone. The successful pass comes first and restores the file for the second.
        for (const qint64 free : {needed, needed - 1}) {
            SCOPED_TRACE(std::string(c.what) + ", free " + std::to_string(free));
            test::StageHarness harness;
            harness.snapshot.mincludeexif = c.includeExif;
            harness.env.softwareText = Software;
            // The pretended free space is tied to this object, so it has to live until
            // metadataStep has returned.
            const test::FakeFreeSpace space(free);
            OutputSource source;
            // No row of its own, so the texts come from the job, and the harness needs no filled
            // table.
            source.row = -1;
            metadataStep(harness.context(), source, m_dir.path(), QStringLiteral("big.tif"),
                         QStringLiteral("tif"), 300, true);
            const QString log = harness.status.texttoadd();
            if (free >= needed) {
                EXPECT_FALSE(log.contains(QStringLiteral("Unable"))) << log.toStdString();
                EXPECT_EQ(tagText(test::exiftoolTags(path), QStringLiteral("IFD0:XResolution")),
                          QStringLiteral("300"));
                // The update changed the file, and the next pass compares it with the bytes in
                // before and relies on its size. Making it again brings back that starting point.
                test::makeTiff(path, large);
                continue;
            }
            // The need is rounded up to whole MB and the free space down. If 6294304 bytes were
            // needed and 6294303 free, the log would say 7 MB and 6 MB, so a shortage of one byte
            // never reads as two equal numbers.
            EXPECT_EQ(log.trimmed(),
                      QStringLiteral("Unable to Write the Metadata into big.tif: updating it "
                                     "needs %1 MB free beside it, and its disk has %2 MB free")
                          .arg((needed + 999999) / 1000000)
                          .arg(free / 1000000));
            EXPECT_EQ(test::fileBytes(path), before);
            EXPECT_EQ(test::folderEntries(m_dir.path()), QStringList{QStringLiteral("big.tif")});
        }
    }
}

// A tag's value as exiftool's JSON gives it, so that one text and a list differ.
std::string jsonText(const QJsonValue& value)
{
    // A QJsonDocument holds an array or an object but no bare value, hence the wrapping array. The
    // text "alpha, beta" gives ["alpha, beta"], while a split list gives [["alpha","beta"]].
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

// A PDF's keywords go from the list's row to every kind of output as the PDF gave them:
// the blanks after the separators stay, and the text stays one keyword list.
TEST_F(MetadataWriterTest, RowKeywordsReachEveryOutputAsTheSourceGaveThem)
{
    // Encoded once and copied for each keyword text. An empty path means that the HEIC output is
    // left out while the others are still tested.
    const QString heic = makeHeic(m_dir.file(QStringLiteral("probe.heic")));
    const struct Output
    {
        const char* what;
        const char* fileName;
        const char* tag;  // "" for the document information of a PDF, as pdfinfo reads it
        // Compared with the result of updatenotesnew, except for out.pdf: there Xmp together with
        // the empty tag just selects the branch that saves through encryptsavepdf.
        MetadataRoute route;
    } outputs[] = {
        {"pdf document information", "out.pdf", "", MetadataRoute::Xmp},
        {"jpeg", "out.jpg", "XMP-dc:Subject", MetadataRoute::Xmp},
        {"tiff", "out.tif", "XMP-dc:Subject", MetadataRoute::Xmp},
        {"png", "out.png", "XMP-dc:Subject", MetadataRoute::Xmp},
        // The toolkit cannot put a packet into a PDF, so exiftool writes the keywords.
        {"exiftool fallback", "fallback.pdf", "", MetadataRoute::Exiftool},
        {"heic", "out.heic", "XMP-dc:Subject", MetadataRoute::Heic},
    };
    // Different separators and blanks, and one text with a space but no separator. Code that split
    // the text and joined it again would change at least one of them.
    const char* const given[] = {"alpha, beta", "alpha,beta", "alpha;  beta", "one keyword"};
    std::unique_ptr<ControlModel> controls(ControlModel::createMainWindow());
    ScriptedPasswordPrompt prompt;
    RowAdder adder(prompt);
    for (const char* keywords : given) {
        const QString expected = QString::fromUtf8(keywords);
        const QString source = test::makeInfoPdf(m_dir.file(QStringLiteral("source.pdf")), 1,
                                                 {{"Keywords", expected}});
        // From here to metadataTexts the keywords take the path of a real run: read from the PDF
        // into a list row, shown in the list control, read back as a job table and then turned
        // into texts.
        const std::optional<ListRow> row = adder.rowFor({source, QStringLiteral("source.pdf")}, {});
        ASSERT_TRUE(row.has_value());
        ConversionList list(*controls);
        list.appendRows({*row});
        const JobTable table = populatelist(controls->list(QStringLiteral("Listbox1")));
        ConversionSnapshot snapshot;
        const MetadataTexts texts = metadataTexts(snapshot, table, 0, QString(), 300, Software);
        for (const Output& o : outputs) {
            SCOPED_TRACE(std::string(keywords) + " into " + o.what);
            const QString fileName = QString::fromLatin1(o.fileName);
            const QString path = m_dir.file(fileName);
            // The PDF writer's own save takes the keywords from row 0 of the table and not from
            // texts, so this branch builds and checks its output separately.
            if (o.route == MetadataRoute::Xmp && QLatin1String(o.tag).isEmpty()) {
                const auto document = platform::QpdfDocument::open(test::makePdf(path, 1));
                ASSERT_TRUE(document);
                PdfFinishingOptions options;
                options.passwordSource = PasswordSource::None;
                options.compressionLevel = 5;
                // An empty return value means that the save reported no error.
                EXPECT_EQ(encryptsavepdf(*document, path, options, table, 0, false,
                                         QStringLiteral("1.4")),
                          QString());
                EXPECT_EQ(test::pdfInfoFields(path).value("Keywords"), expected);
                // This skips the removal at the end of the loop, so out.pdf stays in the folder
                // and makePdf writes it anew for the next keyword text.
                continue;
            }
            if (fileName.endsWith(QLatin1String(".heic"))) {
                if (heic.isEmpty())
                    continue;  // no HEVC encoder here
                // QFile::copy does not overwrite, so this works in later rounds just because the
                // copy is removed at the end of the loop body.
                ASSERT_TRUE(QFile::copy(heic, path));
            } else if (fileName.endsWith(QLatin1String(".tif"))) {
                test::makeTiff(path);
            } else if (fileName.endsWith(QLatin1String(".pdf"))) {
                test::makePdf(path, 1);
            } else {
                test::makeImage(path, 40, 30,
                                fileName.endsWith(QLatin1String(".png")) ? "PNG" : "JPEG");
            }
            // The format is taken from the file's suffix: pdf ends in the exiftool fallback, heic
            // in the HEIC route and the rest in the XMP route.
            EXPECT_EQ(
                updatenotesnew(fileName, m_dir.path(), QFileInfo(fileName).suffix(), texts, m_tool),
                o.route);
            if (QLatin1String(o.tag).isEmpty()) {
                EXPECT_EQ(test::pdfInfoFields(path).value("Keywords"), expected);
            } else {
                // One item, not a list split at the separators.
                EXPECT_EQ(jsonText(test::exiftoolTags(path).value(QLatin1String(o.tag))),
                          jsonText(expected));
            }
            ASSERT_TRUE(QFile::remove(path));
        }
    }
}

// One parameter of UpdateDpi: the stamp to write, the route it must take, and the two tags to read
// back with their values. The keys differ by file type because the values land in different tag
// groups.
struct StampCase
{
    const char* name;
    const char* fileName;
    qint64 dpi;
    MetadataRoute route;
    const char* resolutionKey;
    const char* resolution;
    const char* softwareKey;
    const char* software;
};

// The same arrangement as UpdateNotesNew: the fixture gives the folder and tool, and the parameter
// the file and the expected stamp.
class UpdateDpi : public MetadataWriterTest, public testing::WithParamInterface<StampCase>
{
};

TEST_P(UpdateDpi, StampsResolutionAndSoftware)
{
    const StampCase& c = GetParam();
    const QString fileName = QString::fromLatin1(c.fileName);
    const QString path = m_dir.file(fileName);
    if (fileName.endsWith(QLatin1String(".tif")))
        test::makeTiff(path);
    else if (fileName.endsWith(QLatin1String(".pdf")))
        test::makePdf(path, 1);
    else
        test::makeImage(path, 40, 30, fileName.endsWith(QLatin1String(".png")) ? "PNG" : "JPEG");

    // Just a resolution and the software text are passed, so this step can run without a set of
    // metadata texts.
    EXPECT_EQ(updatedpi(fileName, m_dir.path(), c.dpi, Software, m_tool), c.route);

    const QJsonObject tags = test::exiftoolTags(path);
    EXPECT_EQ(tagText(tags, QLatin1String(c.resolutionKey)), QLatin1String(c.resolution));
    EXPECT_EQ(tagText(tags, QLatin1String(c.softwareKey)), QLatin1String(c.software));
    // The exiftool fallback is among the cases, so this also shows that it leaves no backup beside
    // the output.
    EXPECT_EQ(test::folderEntries(m_dir.path()), QStringList{fileName});
}

// PngWithoutLowerLimit expects 0 to be stored as 0, where metadataTexts would have raised it to
// 72. The cases check the X resolution in some files and the Y resolution in others, so both get
// covered.
INSTANTIATE_TEST_SUITE_P(
    Outputs, UpdateDpi,
    testing::Values(StampCase{"Png", "out.png", 300, MetadataRoute::Xmp, "XMP-tiff:XResolution",
                              "300", "XMP-xmp:CreatorTool", "Quorvane v5.1.9"},
                    StampCase{"PngWithoutLowerLimit", "out.png", 0, MetadataRoute::Xmp,
                              "XMP-tiff:YResolution", "0", "XMP-xmp:CreatorTool",
                              "Quorvane v5.1.9"},
                    StampCase{"Jpeg", "out.jpg", 300, MetadataRoute::Xmp, "IFD0:XResolution", "300",
                              "IFD0:Software", "Quorvane v5.1.9"},
                    StampCase{"Tiff", "out.tif", 600, MetadataRoute::Xmp, "IFD0:YResolution", "600",
                              "IFD0:Software", "Quorvane v5.1.9"},
                    StampCase{"ExiftoolFallback", "out.pdf", 300, MetadataRoute::Exiftool,
                              "XMP-tiff:XResolution", "300", "XMP-tiff:Software", "Quorvane"}),
    [](const testing::TestParamInfo<StampCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qrvn
