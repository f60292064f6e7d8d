#include "platform/system/WorkingFolder.h"
#include "settings/WatermarkStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

TEST(WatermarkStore, LoadsTheStoredPictureWithItsTransparency)
{
    test::TempDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    EXPECT_TRUE(WatermarkStore::load().isNull());

    ASSERT_FALSE(platform::WorkingFolder::ensure().isEmpty());
    QImage mark(40, 20, QImage::Format_ARGB32);
    mark.fill(qRgba(255, 0, 0, 128));
    ASSERT_TRUE(mark.save(WatermarkStore::path(), "PNG"));
    const QImage loaded = WatermarkStore::load();
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.size(), QSize(40, 20));
    EXPECT_TRUE(loaded.hasAlphaChannel());
    EXPECT_EQ(qAlpha(loaded.pixel(5, 5)), 128);

    test::writeFile(WatermarkStore::path(), "not a picture");
    EXPECT_TRUE(WatermarkStore::load().isNull());
}

}  // namespace
}  // namespace qrvn
