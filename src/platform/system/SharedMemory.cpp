/*
 * Creates, fills, seals and maps memory blocks that are passed between processes as descriptors.
 * Two sets of helpers with the same names, one for Linux and one for other systems, hide the
 * differences from the public functions below. A block is sized first, then filled if there is
 * data, and sealed last. The receiving side goes through map(), which checks size and seal before
 * it maps.
 */
#include "platform/system/SharedMemory.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qrvn::platform {

namespace {

#if defined(__linux__)

// Writing is not sealed, since map() asks for writable shared mappings. F_SEAL_SEAL closes the
// set, so no holder of the descriptor can add a write seal later.
constexpr unsigned int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

UniqueFd newBlock(qint64 size)
{
    // Without MFD_ALLOW_SEALING the memfd would refuse the seals added later.
    UniqueFd fd(memfd_create("qrvn-shared", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd.valid() || ftruncate(fd.get(), off_t(size)) != 0)
        return {};
    return fd;
}

// Writes through the descriptor: the kernel fills the block's pages as it copies, which
// costs less than faulting in zeroed pages through a mapping first.
bool fill(int fd, const void* data, qint64 size)
{
    const char* bytes = static_cast<const char*>(data);
    qint64 done = 0;
    while (done < size) {
        // One call may write less than asked, so the loop goes on from `done`; a result of 0
        // counts as failure, or it could spin forever.
        const ssize_t n = pwrite(fd, bytes + done, size_t(size - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool seal(int fd)
{
    // Must follow ftruncate() in newBlock(), because F_SEAL_GROW would forbid giving the empty
    // block its size.
    return fcntl(fd, F_ADD_SEALS, kSeals) == 0;
}

bool sealed(int fd)
{
    const int seals = fcntl(fd, F_GET_SEALS);
    // Only the shrink seal matters to a mapping. A descriptor that knows no seals gives -1 and is
    // refused.
    return seals >= 0 && (seals & F_SEAL_SHRINK) != 0;
}

constexpr int kPrefault = MAP_POPULATE;

#else

// A POSIX shared-memory object under a name nobody else uses, unlinked at once.
UniqueFd newBlock(qint64 size)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[64];
        // The process id separates processes and the counter separates calls; a name that is still
        // taken leads to another attempt, 16 at most.
        std::snprintf(name, sizeof name, "/qrvn-%d-%u-%d", int(getpid()), counter++, attempt);
        UniqueFd fd(shm_open(name, O_RDWR | O_CREAT | O_EXCL, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        // The open descriptor keeps the object alive without its name.
        shm_unlink(name);
        fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
        if (ftruncate(fd.get(), off_t(size)) != 0)
            return {};
        return fd;
    }
    return {};
}

// Shared-memory objects take no write(): copy through a mapping.
bool fill(int fd, const void* data, qint64 size)
{
    void* address = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED)
        return false;
    std::memcpy(address, data, size_t(size));
    munmap(address, size_t(size));
    return true;
}

bool seal(int)
{
    return true;
}

bool sealed(int)
{
    return true;
}

// No flag is passed here, so Pages::Prefault maps just as Pages::OnTouch does.
constexpr int kPrefault = 0;

#endif

}  // namespace

UniqueFd SharedMemory::create(qint64 size)
{
    if (size < 1)
        return {};
    // Nothing needs filling: the bytes that ftruncate() adds read as zero.
    UniqueFd fd = newBlock(size);
    if (!fd.valid() || !seal(fd.get()))
        return {};
    return fd;
}

UniqueFd SharedMemory::createFrom(const void* data, qint64 size)
{
    if (size < 1)
        return {};
    UniqueFd fd = newBlock(size);
    if (!fd.valid() || !fill(fd.get(), data, size) || !seal(fd.get()))
        return {};
    return fd;
}

void* SharedMemory::map(int fd, qint64 size, Pages pages)
{
    struct stat info;
    if (size < 1 || fstat(fd, &info) != 0 || qint64(info.st_size) < size || !sealed(fd))
        return nullptr;
    const int flags = MAP_SHARED | (pages == Pages::Prefault ? kPrefault : 0);
    void* address = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, flags, fd, 0);
    return address == MAP_FAILED ? nullptr : address;
}

qint64 SharedMemory::sizeOf(int fd)
{
    struct stat info;
    return fstat(fd, &info) == 0 ? qint64(info.st_size) : -1;
}

void SharedMemory::unmap(void* address, qint64 size)
{
    // Null is accepted, so the result of a failed map() may be passed on unchecked.
    if (address)
        munmap(address, size_t(size));
}

}  // namespace qrvn::platform
