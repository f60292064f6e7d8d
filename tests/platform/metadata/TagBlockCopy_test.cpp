#include "platform/metadata/TagBlockCopy.h"

#include "support/FileChecks.h"
#include "support/MakerNoteFixtures.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

using platform::TagBlockCopy;
using test::fileBytes;

// A JPEG file's bytes with `segment` (marker, length and payload) put right after SOI.
QByteArray withSegment(QByteArray jpeg, uchar marker, const QByteArray& payload)
{
    QByteArray segment("\xFF", 1);
    segment += char(marker);
    segment += char((payload.size() + 2) >> 8);
    segment += char((payload.size() + 2) & 0xFF);
    jpeg.insert(2, segment + payload);
    return jpeg;
}

// Whatever the in-process copy does not take leaves the target exactly as it was and no
// file beside it; the copy itself gives a JPEG file that carries the blocks.
TEST(TagBlockCopy, TakesOnlyWhatItKnowsAndLeavesTheTargetAloneOtherwise)
{
    test::TempDir dir;
    const QByteArray bare = fileBytes(test::makeImage(dir.file("bare.jpg"), 40, 30, "JPEG"));
    const QByteArray target = fileBytes(test::makeImage(dir.file("target.jpg"), 20, 10, "JPEG"));
    const QByteArray png = fileBytes(test::makeImage(dir.file("picture.png"), 20, 10, "PNG"));
    const struct
    {
        const char* what;
        QByteArray source;
        QByteArray target;
        TagBlockCopy::Outcome outcome;
    } cases[] = {
        {"a plain picture", bare, target, TagBlockCopy::Outcome::Copied},
        {"an empty source", QByteArray(), target, TagBlockCopy::Outcome::NotCovered},
        {"a truncated source", bare.left(40), target, TagBlockCopy::Outcome::NotCovered},
        {"a segment longer than the file", bare.left(4) + QByteArray("\x7F\xFF\x00", 3), target,
         TagBlockCopy::Outcome::NotCovered},
        {"an unreadable EXIF block", withSegment(bare, 0xE1, QByteArray("Exif\0\0garbage", 13)),
         target, TagBlockCopy::Outcome::NotCovered},
        {"a comment", withSegment(bare, 0xFE, "a comment"), target,
         TagBlockCopy::Outcome::NotCovered},
        {"a PNG source", png, target, TagBlockCopy::Outcome::NotCovered},
        {"a PNG target", bare, png, TagBlockCopy::Outcome::NotCovered},
        {"a target with metadata of its own", bare,
         withSegment(target, 0xE1, QByteArray("Exif\0\0MM\0*\0\0\0\x08\0\0", 16)),
         TagBlockCopy::Outcome::NotCovered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir work;
        const QString source = test::writeFile(work.file("source"), c.source);
        const QString output = test::writeFile(work.file("output"), c.target);
        const TagBlockCopy::Result result = TagBlockCopy::copy(source, output);
        EXPECT_EQ(result.outcome, c.outcome) << qPrintable(result.message);
        EXPECT_EQ(test::folderEntries(work.path()),
                  (QStringList{QStringLiteral("output"), QStringLiteral("source")}));
        const QByteArray written = fileBytes(output);
        if (c.outcome != TagBlockCopy::Outcome::Copied) {
            EXPECT_EQ(written, c.target);
            continue;
        }
        EXPECT_TRUE(written.startsWith("\xFF\xD8\xFF\xE0"));
        EXPECT_TRUE(written.contains(QByteArray("Exif\0\0", 6)));
        EXPECT_TRUE(written.contains("http://ns.adobe.com/xap/1.0/"));
        EXPECT_TRUE(written.endsWith(c.target.right(64)));  // the picture data as it was
        // What the copy leaves is metadata of the target's own: a second copy declines.
        EXPECT_EQ(TagBlockCopy::copy(source, output).outcome, TagBlockCopy::Outcome::NotCovered);
    }
}

// A camera's maker note is copied in process for every maker, and Exiv2 reads back from the
// new block (at its new place in the file) every tag the source's block held.
TEST(TagBlockCopy, CopiesTheMakerNoteOfEachMakersCameraWhereExiv2ReadsItBack)
{
    test::TempDir dir;
    for (const test::CameraMakerNote& note : test::cameraMakerNotes()) {
        SCOPED_TRACE(note.maker);
        const QString source = test::makeImage(dir.file("source.jpg"), 40, 30, "JPEG");
        ASSERT_TRUE(test::writeMakerNote(source, note));
        const QString output = test::makeImage(dir.file("output.jpg"), 20, 10, "JPEG");
        const TagBlockCopy::Result result = TagBlockCopy::copy(source, output);
        ASSERT_EQ(result.outcome, TagBlockCopy::Outcome::Copied) << qPrintable(result.message);
        EXPECT_EQ(test::makerNoteTags(output), test::makerNoteTags(source));
        EXPECT_EQ(test::makerNoteTags(output).size(), note.tags.size());
    }
}

// A maker note holding a tag whose copy elsewhere this copy cannot tell is left to exiftool,
// the target untouched.
TEST(TagBlockCopy, LeavesAMakerNoteWithTagsItCannotConvertAlone)
{
    const auto nikon = test::cameraMakerNotes()[1];
    const auto sony = test::cameraMakerNotes()[2];
    ASSERT_EQ(QLatin1String(nikon.maker), QLatin1String("Nikon"));
    ASSERT_EQ(QLatin1String(sony.maker), QLatin1String("Sony"));
    // The note with `key` set to `value`, in place of the note's own value.
    const auto with = [](test::CameraMakerNote note, const char* key, const char* value) {
        std::erase_if(note.tags, [&](const auto& tag) { return qstrcmp(tag.first, key) == 0; });
        note.tags.emplace_back(key, value);
        return note;
    };
    const struct
    {
        const char* what;
        test::CameraMakerNote note;
    } cases[] = {
        {"a directory inside the maker note (Nikon's shot information)",
         with(nikon, "Exif.Nikon3.ShotInfo", "48 50 49 48 0 0 0 0")},
        {"a tag exiftool also writes elsewhere that is not converted here (Nikon's colour space)",
         with(nikon, "Exif.Nikon3.ColorSpace", "1")},
        {"a serial number with a blank at its end", with(nikon, "Exif.Nikon3.0x00a0", "NO= 123 ")},
        {"a white balance word that exiftool could take for another",
         with(nikon, "Exif.Nikon3.WhiteBalance", "AU")},
        {"an enumerated value exiftool's table does not list",
         with(sony, "Exif.Sony1.ExposureMode", "3000")},
        {"two white balances that convert differently (auto, and daylight which does not)",
         with(sony, "Exif.Sony1.WhiteBalance2", "5")},
        {"Canon's camera settings",
         {"Canon",
          "Canon",
          "Canon EOS 80D",
          {{"Exif.CanonCs.Macro", "2"}, {"Exif.CanonCs.Sharpness", "3"}}}},
        // Two entries, the second's text far outside the block: Exiv2 keeps it empty.
        {"an entry whose value lies outside the block",
         {"Canon",
          "Canon",
          "Canon EOS 80D",
          {{"Exif.Photo.MakerNote", "2 0 8 0 4 0 1 0 0 0 18 71 15 0 6 0 2 0 32 0 0 0 "
                                    "240 255 255 127 0 0 0 0"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const QString source = test::makeImage(dir.file("source.jpg"), 40, 30, "JPEG");
        ASSERT_TRUE(test::writeMakerNote(source, c.note));
        const QString output = test::makeImage(dir.file("output.jpg"), 20, 10, "JPEG");
        const QByteArray before = fileBytes(output);
        EXPECT_EQ(TagBlockCopy::copy(source, output).outcome, TagBlockCopy::Outcome::NotCovered);
        EXPECT_EQ(fileBytes(output), before);
    }
}

TEST(TagBlockCopy, ALinkedTargetIsRefusedAndWhatItNamesIsUntouched)
{
    test::TempDir dir;
    const QString source = test::makeImage(dir.file("source.jpg"), 40, 30, "JPEG");
    const QString real = test::makeImage(dir.file("real.jpg"), 20, 10, "JPEG");
    const QByteArray before = fileBytes(real);
    ASSERT_TRUE(QFile::link(real, dir.file("link.jpg")));
    EXPECT_EQ(TagBlockCopy::copy(source, dir.file("link.jpg")).outcome,
              TagBlockCopy::Outcome::Refused);
    EXPECT_EQ(fileBytes(real), before);
    EXPECT_EQ(QFileInfo(dir.file("link.jpg")).symLinkTarget(), real);
}

}  // namespace
}  // namespace qrvn
