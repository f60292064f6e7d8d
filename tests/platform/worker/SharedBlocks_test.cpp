// The blocks renderings come back in: kept for the next rendering, handed over in place,
// and claimed by the helper's allocator only as armed.

#include "platform/worker/ClaimedAllocation.h"
#include "platform/worker/SharedBlockPool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qrvn::platform {
namespace {

using Outcome = ClaimedAllocation::Outcome;

TEST(SharedBlockPool, APictureGivesItsBlockBackForTheNextRendering)
{
    const std::shared_ptr<SharedBlockPool> pool = SharedBlockPool::create();
    ImageHeader header{64, 32, QImage::Format_RGB32, 256, 3937, 3937, {}};
    std::unique_ptr<SharedBlockPool::Block> block = pool->take(256 * 32);
    ASSERT_TRUE(block);
    const quint32 id = block->id;
    static_cast<uchar*>(block->address)[0] = 0x7f;
    {
        QImage picture = pool->wrap(std::move(block), header);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(64, 32));
        EXPECT_EQ(picture.dotsPerMeterX(), 3937);
        EXPECT_EQ(picture.constBits()[0], 0x7f);
        // While the picture lives, its block is not handed out again.
        std::unique_ptr<SharedBlockPool::Block> other = pool->take(256 * 32);
        ASSERT_TRUE(other);
        EXPECT_NE(other->id, id);
        pool->give(std::move(other));
    }
    struct Case
    {
        const char* name;
        qint64 size;
        bool same;
    };
    const Case cases[] = {
        {"the same size", 256 * 32, true},
        {"a little smaller", 256 * 20, true},
        {"less than half", 256 * 15, false},
        {"larger", 256 * 33, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SharedBlockPool::Block> again = pool->take(c.size);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->id == id, c.same);
        EXPECT_GE(again->size, c.size);
        pool->give(std::move(again));
    }
    // Two blocks are kept; the one given back longest ago goes, and the helper is told.
    EXPECT_FALSE(pool->retired().isEmpty());
    EXPECT_TRUE(pool->retired().isEmpty());
    EXPECT_TRUE(pool->wrap(pool->take(100), header).isNull());
}

// A block larger than the pool keeps goes as soon as it is given back, and the helper is
// told; one within the bound stays for the next rendering.
// A picture drawn into a block can be handed back to the helper where it lies: the pool
// finds its block by the picture's bits while the picture lives, and only then.
TEST(SharedBlockPool, APictureInABlockIsFoundByItsBits)
{
    const std::shared_ptr<SharedBlockPool> pool = SharedBlockPool::create();
    const ImageHeader header{64, 32, QImage::Format_RGB32, 256, 3937, 3937, {}};
    std::unique_ptr<SharedBlockPool::Block> block = pool->take(256 * 32);
    ASSERT_TRUE(block);
    const quint32 id = block->id;
    QImage picture = pool->wrap(std::move(block), header);
    ASSERT_FALSE(picture.isNull());
    QImage shared = picture;  // a shallow copy: the same bits
    const QImage copied = picture.copy();
    struct Case
    {
        const char* name;
        const uchar* bits;
        quint32 found;
    };
    const Case cases[] = {
        {"the picture", picture.constBits(), id},
        {"a copy sharing its bits", shared.constBits(), id},
        {"a deep copy", copied.constBits(), 0},
        {"a row inside it", picture.constScanLine(1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [found, fd] = pool->holding(c.bits);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(fd.valid(), c.found != 0);
    }
    const uchar* const bits = picture.constBits();
    picture = QImage();
    EXPECT_EQ(pool->holding(bits).first, id);  // `shared` still holds it
    shared = QImage();
    EXPECT_EQ(pool->holding(bits).first, 0u);
}

TEST(SharedBlockPool, ABlockAboveTheKeptSizeIsNotKept)
{
    constexpr qint64 kept = 64 * 1024;
    struct Case
    {
        const char* name;
        qint64 size;
        bool keptForNext;
    };
    const Case cases[] = {
        {"within the bound", kept, true},
        {"above the bound", kept + 4096, false},
        {"far above it", 16 * kept, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<SharedBlockPool> pool = SharedBlockPool::create(kept);
        std::unique_ptr<SharedBlockPool::Block> block = pool->take(c.size);
        ASSERT_TRUE(block);
        const quint32 id = block->id;
        pool->give(std::move(block));
        EXPECT_EQ(pool->retired().contains(id), !c.keptForNext);
        std::unique_ptr<SharedBlockPool::Block> again = pool->take(c.size);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->id == id, c.keptForNext);
    }
}

TEST(ClaimedAllocation, OnlyTheArmedSizeOnTheArmingThreadIsClaimed)
{
    std::vector<char> memory(4096);
    void* const address = memory.data();
    struct Case
    {
        const char* name;
        std::size_t allocated;  // 0: nothing allocated
        bool otherThread;
        bool freed;
        Outcome outcome;
    };
    const Case cases[] = {
        {"nothing allocated", 0, false, false, Outcome::Unused},
        {"another size", 100, false, false, Outcome::Unused},
        {"on another thread", 4096, true, false, Outcome::Unused},
        {"claimed and freed", 4096, false, true, Outcome::Released},
        {"claimed and still held", 4096, false, false, Outcome::Held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ClaimedAllocation::arm(address, 4096));
        void* got = nullptr;
        if (c.otherThread)
            std::thread([&] { got = ClaimedAllocation::claim(c.allocated); }).join();
        else if (c.allocated > 0)
            got = ClaimedAllocation::claim(c.allocated);
        EXPECT_EQ(got == address, c.outcome != Outcome::Unused);
        if (got && c.freed) {
            EXPECT_TRUE(ClaimedAllocation::release(got));
        }
        EXPECT_EQ(ClaimedAllocation::disarm(), c.outcome);
        // Disarmed: nothing more is claimed.
        EXPECT_EQ(ClaimedAllocation::claim(4096), nullptr);
    }
    // Held memory is never armed again, and its free never reaches the C library.
    EXPECT_EQ(ClaimedAllocation::sizeOf(address), 4096u);
    EXPECT_FALSE(ClaimedAllocation::arm(address, 4096));
    EXPECT_FALSE(ClaimedAllocation::release(memory.data() + 1));
    EXPECT_TRUE(ClaimedAllocation::release(address));
    EXPECT_EQ(ClaimedAllocation::sizeOf(address), 0u);
    EXPECT_TRUE(ClaimedAllocation::arm(address, 4096));
    EXPECT_EQ(ClaimedAllocation::disarm(), Outcome::Unused);
}

}  // namespace
}  // namespace qrvn::platform
