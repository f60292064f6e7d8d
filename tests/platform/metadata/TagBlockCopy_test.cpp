#include "platform/metadata/TagBlockCopy.h"

#include "support/FileChecks.h"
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
