#pragma once

#include "platform/system/UniqueFd.h"

#include <QtGlobal>

namespace qrvn::platform {

// Blocks of memory that two processes map at once, handed from one to the other as a file
// descriptor: a memfd on Linux, an unlinked POSIX shared-memory object elsewhere. Nothing
// of them is left in the file system; a block is freed when its last descriptor and its
// last mapping are gone.
//
// On Linux a block is sealed against shrinking before it is handed on, and map() refuses
// one that is not: a process that maps a block of another can then never be stopped by a
// bus error because the other side cut the block short under the mapping. Elsewhere map()
// checks the size only.
//
// Every function may be called from any thread.
class SharedMemory
{
public:
    // A new block of `size` zero bytes, sealed where the system allows. Invalid on failure.
    static UniqueFd create(qint64 size);
    // A new block holding a copy of the `size` bytes at `data`, sealed where the system
    // allows. Invalid on failure (or for a `size` under 1).
    static UniqueFd createFrom(const void* data, qint64 size);

    // How a mapping comes by its pages: all of them as it is made (a block this process reads
    // or fills next), or each at its first touch (a block another process fills: its pages
    // are made there, in parallel with the other helpers, and this side only finds them;
    // making them here would zero them under this process's mapping lock, which every
    // other thread of it that maps or faults then waits for).
    enum class Pages { Prefault, OnTouch };
    // Maps the first `size` bytes of block `fd` for reading and writing (shared: the block's
    // own memory, not a copy); the descriptor may be closed afterwards. Null when the block
    // is smaller than `size`, could still shrink, or cannot be mapped.
    static void* map(int fd, qint64 size, Pages pages = Pages::Prefault);
    // The size of block `fd` in bytes; -1 when it cannot be told.
    static qint64 sizeOf(int fd);
    static void unmap(void* address, qint64 size);
};

}  // namespace qrvn::platform
