#include "platform/worker/SharedBlockPool.h"

#include "platform/system/SharedMemory.h"

#include <thread>

#include <fcntl.h>

namespace qrvn::platform {

namespace {

// Kept free blocks: enough for a page and its small 72 dpi rendering, so a worker keeps
// about what a rendering in its own process keeps on the heap.
constexpr size_t kKeptBlocks = 2;

struct Loan
{
    std::shared_ptr<SharedBlockPool> pool;
    std::unique_ptr<SharedBlockPool::Block> block;
};

void giveBack(void* info)
{
    std::unique_ptr<Loan> loan(static_cast<Loan*>(info));
    loan->pool->give(std::move(loan->block));
}

}  // namespace

SharedBlockPool::Block::~Block()
{
    SharedMemory::unmap(address, size);
}

std::shared_ptr<SharedBlockPool> SharedBlockPool::create(qint64 keptBytes)
{
    return std::shared_ptr<SharedBlockPool>(new SharedBlockPool(keptBytes));
}

std::unique_ptr<SharedBlockPool::Block> SharedBlockPool::take(qint64 size)
{
    quint32 id = 0;
    {
        const std::lock_guard lock(m_lock);
        // The smallest kept block that holds `size`, unless it would waste most of itself;
        // of equal ones the last given back, whose pages are likeliest still in the cache.
        auto best = m_free.end();
        for (auto it = m_free.begin(); it != m_free.end(); ++it) {
            if ((*it)->size >= size && (*it)->size <= 2 * size &&
                (best == m_free.end() || (*it)->size <= (*best)->size))
                best = it;
        }
        if (best != m_free.end()) {
            std::unique_ptr<Block> block = std::move(*best);
            m_free.erase(best);
            return block;
        }
        id = m_nextId++;
    }
    auto block = std::make_unique<Block>();
    block->id = id;
    block->fd = SharedMemory::create(size);
    // The helper draws into it first: its pages are made in the helper's process.
    block->address = block->fd.valid()
                         ? SharedMemory::map(block->fd.get(), size, SharedMemory::Pages::OnTouch)
                         : nullptr;
    if (!block->address)
        return nullptr;
    block->size = size;
    return block;
}

void SharedBlockPool::give(std::unique_ptr<Block> block)
{
    if (!block)
        return;
    std::unique_ptr<Block> evicted;  // unmapped after the lock is let go
    const std::lock_guard lock(m_lock);
    std::erase(m_lent, block.get());
    if (m_keptBytes > 0 && block->size > m_keptBytes) {
        m_retired.append(block->id);
        evicted = std::move(block);
        return;
    }
    // The block given back longest ago goes first: renderings of the sizes in use stay.
    if (m_free.size() >= kKeptBlocks) {
        evicted = std::move(m_free.front());
        m_free.erase(m_free.begin());
        m_retired.append(evicted->id);
    }
    m_free.push_back(std::move(block));
}

SharedBlockPool::~SharedBlockPool()
{
    // The kernel takes milliseconds to free a large block's pages: the end of a run need not
    // wait for that.
    if (!m_free.empty())
        std::thread([blocks = std::move(m_free)]() mutable { blocks.clear(); }).detach();
}

QImage SharedBlockPool::wrap(std::unique_ptr<Block> block, const ImageHeader& header)
{
    if (!SharedImage::fits(header, block->size)) {
        give(std::move(block));
        return {};
    }
    uchar* bits = static_cast<uchar*>(block->address);
    {
        const std::lock_guard lock(m_lock);
        m_lent.push_back(block.get());
    }
    auto* loan = new Loan{shared_from_this(), std::move(block)};
    return SharedImage::over(bits, header, giveBack, loan);
}

std::pair<quint32, UniqueFd> SharedBlockPool::holding(const uchar* bits)
{
    const std::lock_guard lock(m_lock);
    for (const Block* block : m_lent) {
        if (block->address == bits)
            return {block->id, UniqueFd(fcntl(block->fd.get(), F_DUPFD_CLOEXEC, 0))};
    }
    return {0, UniqueFd()};
}

QList<quint32> SharedBlockPool::retired()
{
    const std::lock_guard lock(m_lock);
    return std::exchange(m_retired, {});
}

}  // namespace qrvn::platform
