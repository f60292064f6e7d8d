#pragma once

#include "platform/system/UniqueFd.h"
#include "platform/worker/SharedImage.h"

#include <QImage>
#include <QList>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace qrvn::platform {

// The shared memory blocks a helper renders into, kept mapped for the next rendering once
// the picture in one has gone. A block used again costs a copy of the picture; a fresh
// one costs the kernel filling, mapping and freeing every page as well, several times
// that. The helper keeps its own mapping of each block it was given, by number, until it
// is told that the block is gone (retired()).
//
// Threads: take() and retired() on the thread of the WorkerProcess; the pictures it hands
// out may go on any thread, and give their block back then. Held by shared pointer, so a
// picture may outlive the WorkerProcess.
class SharedBlockPool : public std::enable_shared_from_this<SharedBlockPool>
{
public:
    struct Block
    {
        quint32 id = 0;
        UniqueFd fd;
        void* address = nullptr;
        qint64 size = 0;
        ~Block();
    };

    // `keptBytes`: the largest block kept once given back (0: any); a larger one is
    // unmapped at once, so a page drawn alone leaves nothing of its size behind.
    static std::shared_ptr<SharedBlockPool> create(qint64 keptBytes = 0);
    // The kept blocks are unmapped on a thread of their own.
    ~SharedBlockPool();

    // A block of at least `size` bytes, mapped here: a kept one that is not much larger, or
    // a new one. Null when none can be made.
    std::unique_ptr<Block> take(qint64 size);
    // Gives an unused block back.
    void give(std::unique_ptr<Block> block);
    // The picture `header` describes in `block`, in place; the block comes back when the
    // picture's last copy goes. Null (and the block given back) when it does not fit.
    QImage wrap(std::unique_ptr<Block> block, const ImageHeader& header);
    // Numbers of the blocks unmapped since the last call.
    QList<quint32> retired();
    // The number of the block holding a picture wrap() gave whose bits start at `bits`, and
    // a new descriptor of it, so that the helper can read the picture where it is; 0 and
    // none when no such picture is alive.
    std::pair<quint32, UniqueFd> holding(const uchar* bits);

private:
    explicit SharedBlockPool(qint64 keptBytes) : m_keptBytes(keptBytes) {}

    const qint64 m_keptBytes;
    std::mutex m_lock;
    std::vector<std::unique_ptr<Block>> m_free;
    std::vector<const Block*> m_lent;  // holding pictures wrap() gave
    QList<quint32> m_retired;
    quint32 m_nextId = 1;
};

}  // namespace qrvn::platform
