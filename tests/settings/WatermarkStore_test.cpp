/*
 * Checks WatermarkStore against a real file in a temporary data home. The first test writes the
 * picture straight to the store's path and reads it back; the second goes through store() and
 * compares raw bytes after every attempt, so a rejected file that damaged the stored one would
 * show. XDG_DATA_HOME has to be redirected before the first store call, or the tests would touch
 * the user's own data.
 */
#include "platform/system/WorkingFolder.h"
#include "settings/WatermarkStore.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace qrvn {
namespace {

TEST(WatermarkStore, LoadsTheStoredPictureWithItsTransparency)
{
    test::TempDir home;
    const test::ScopedEnvironment dataHome("XDG_DATA_HOME", home.path().toUtf8());
    EXPECT_TRUE(WatermarkStore::load().isNull());

    // QImage::save() creates no folders, so the working folder must exist before the picture is
    // written.
    ASSERT_FALSE(platform::WorkingFolder::ensure().isEmpty());
    QImage mark(40, 20, QImage::Format_ARGB32);
    mark.fill(qRgba(255, 0, 0, 128));
    ASSERT_TRUE(mark.save(WatermarkStore::path(), "PNG"));
    const QImage loaded = WatermarkStore::load();
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.size(), QSize(40, 20));
    EXPECT_TRUE(loaded.hasAlphaChannel());
    // ARGB32 is not premultiplied and PNG is lossless, so half-transparent 128 must come back
    // exactly.
    EXPECT_EQ(qAlpha(loaded.pixel(5, 5)), 128);

    test::writeFile(WatermarkStore::path(), "not a picture");
    EXPECT_TRUE(WatermarkStore::load().isNull());
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(WatermarkStore, OnlyAPictureThatDecodesReplacesTheStoredOne)
{
    test::TempDir home;
    const test::ScopedEnvironment dataHome("XDG_DATA_HOME", home.path().toUtf8());
    test::TempDir dir;
    QImage mark(8, 6, QImage::Format_ARGB32);
    mark.fill(qRgba(0, 0, 255, 64));
    const QString picked = dir.file(QStringLiteral("Mark.PNG"));
    ASSERT_TRUE(mark.save(picked, "PNG"));
    QString error;
    ASSERT_FALSE(WatermarkStore::store(picked, error).isNull()) << error.toStdString();
    const QByteArray stored = bytesOf(WatermarkStore::path());
    EXPECT_EQ(stored, bytesOf(picked));
    EXPECT_TRUE(WatermarkStore::acceptsDrop(picked));

    const struct
    {
        const char* what;
        QString file;
        bool picture;
    } choices[] = {
        {"not a picture", test::writeFile(dir.file(QStringLiteral("x.png")), "not a png"), false},
        {"truncated", test::writeFile(dir.file(QStringLiteral("cut.png")), stored.left(40)), false},
        {"missing", dir.file(QStringLiteral("missing.png")), false},
        {"the stored file itself", WatermarkStore::path(), true},
    };
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.what);
        error.clear();
        const QImage image = WatermarkStore::store(choice.file, error);
        EXPECT_EQ(image.isNull(), !choice.picture);
        EXPECT_EQ(error.isEmpty(), choice.picture);
        EXPECT_EQ(bytesOf(WatermarkStore::path()), stored);
        EXPECT_EQ(WatermarkStore::load().size(), QSize(8, 6));
    }
    EXPECT_FALSE(WatermarkStore::acceptsDrop(
        test::makeImage(dir.file(QStringLiteral("j.jpg")), 4, 4, "JPEG")));
    EXPECT_FALSE(WatermarkStore::acceptsDrop(dir.file(QStringLiteral("missing.png"))));

    ASSERT_TRUE(WatermarkStore::clear(error));
    EXPECT_TRUE(WatermarkStore::load().isNull());
    // Clearing an already empty store still counts as success.
    EXPECT_TRUE(WatermarkStore::clear(error));
    // The picked file must survive both storing and clearing.
    EXPECT_EQ(bytesOf(picked), stored);
}

}  // namespace
}  // namespace qrvn
