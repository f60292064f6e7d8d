// qrvn-worker --serve --memory-limit BYTES: the helper process in which the program reads
// untrusted documents (PDF files with poppler, text recognition with tesseract), so that
// one that hangs, crashes or floods the library costs only that document. Started by the
// program (WorkerProcess), never by hand: descriptor 3 is its channel to the program, 4 a
// lifeline whose end of file ends it, 1 and 2 go to the program's debug log. It serves
// one request at a time until the channel closes.
//
// For tests only, QRVN_WORKER_FAULT=KIND:REQUEST[:FILE[:PAGE]] makes it misbehave when it
// is asked REQUEST (open, render (a page or a region of it), text, recognise) about the file named
// FILE (any when left out or "*") and page PAGE (1-based; any when left out): KIND hang (never
// answers), segv (crashes), exit (ends without an answer), alloc (takes memory until its limit
// stops it), noise (writes a flood of lines to its error output, then answers as usual),
// nobitmap (the page's bitmap cannot be allocated, as when memory runs out while drawing;
// only where the helper has its own allocator).
// For open, PAGE N means from the Nth opening of FILE on, counted over every helper that
// shares the ledger file QRVN_WORKER_FAULT_LEDGER (a byte is appended per opening), so a
// test can let the list's page count open a file and fail the run's opening of it; PAGE -N
// means its first N openings only, so a test can fail a first try and let a second one be.
// Nothing else reads these variables.

#include "platform/helper/WorkerServer.h"
#include "platform/system/ProcessConfinement.h"
#include "platform/system/ProcessEnvironment.h"
#include "platform/worker/ClaimedAllocation.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QRVN_OWN_ALLOCATOR 0  // the sanitizer's allocator must stay in charge
#elif defined(__GLIBC__)
#define QRVN_OWN_ALLOCATOR 1
#else
#define QRVN_OWN_ALLOCATOR 0
#endif

#if QRVN_OWN_ALLOCATOR
// The C library's allocator with one exception: an armed ClaimedAllocation, by which
// poppler draws a page straight into the engine's shared memory. Replacing malloc, free,
// calloc and realloc this way is what the C library allows; everything but the claimed
// memory goes to its own functions.
extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* pointer);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);

// Set by the nobitmap fault: the next allocation of at least this many bytes fails. 0: none.
std::atomic<size_t> failingAllocation{0};

// Every allocation passes here: what is not armed or claimed is told inline, without a
// call, which a page's tens of thousands of small allocations would feel.
void* malloc(size_t size) noexcept
{
    using qrvn::platform::ClaimedAllocation;
    if (const size_t failing = failingAllocation.load(std::memory_order_relaxed);
        failing != 0 && size >= failing) [[unlikely]] {
        failingAllocation.store(0, std::memory_order_relaxed);
        return nullptr;
    }
    if (ClaimedAllocation::anyArmed()) {
        if (void* claimed = ClaimedAllocation::claim(size))
            return claimed;
    }
    return __libc_malloc(size);
}

void free(void* pointer) noexcept
{
    using qrvn::platform::ClaimedAllocation;
    if (!ClaimedAllocation::mayHold(pointer) || !ClaimedAllocation::release(pointer))
        __libc_free(pointer);
}

void* calloc(size_t count, size_t size) noexcept
{
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) noexcept
{
    const size_t claimed = qrvn::platform::ClaimedAllocation::mayHold(pointer)
                               ? qrvn::platform::ClaimedAllocation::sizeOf(pointer)
                               : 0;
    if (claimed == 0)
        return __libc_realloc(pointer, size);
    void* moved = __libc_malloc(size);
    if (moved) {
        std::memcpy(moved, pointer, std::min(claimed, size));
        qrvn::platform::ClaimedAllocation::release(pointer);
    }
    return moved;
}
}
#endif

namespace {

using qrvn::platform::WorkerServer;
using qrvn::platform::worker::Op;

constexpr int kChannelFd = 3;
constexpr int kLifelineFd = 4;

struct Fault
{
    QString kind;
    Op op = Op::Refused;
    QString fileName;  // empty: any
    int page = 0;      // 0: any
};

Fault faultFromEnvironment()
{
    Fault fault;
    const QStringList parts = qEnvironmentVariable("QRVN_WORKER_FAULT").split(QLatin1Char(':'));
    if (parts.size() < 2)
        return fault;
    const QString request = parts.at(1);
    if (request == QLatin1String("open"))
        fault.op = Op::Open;
    else if (request == QLatin1String("render"))
        fault.op = Op::Render;
    else if (request == QLatin1String("text"))
        fault.op = Op::Text;
    else if (request == QLatin1String("recognise"))
        fault.op = Op::Recognise;
    else
        return fault;
    fault.kind = parts.at(0);
    if (parts.size() > 2 && parts.at(2) != QLatin1String("*"))
        fault.fileName = parts.at(2);
    if (parts.size() > 3)
        fault.page = parts.at(3).toInt();
    return fault;
}

[[noreturn]] void takeAllMemory()
{
    // Untouched blocks: the address-space limit stops this long before memory runs short.
    constexpr size_t kBlock = size_t(64) << 20;
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 64; ++i) {
        blocks.emplace_back(new char[kBlock]);
        blocks.back()[0] = char(i);
    }
    std::fprintf(stderr, "qrvn-worker: took %zu MiB without reaching a limit\n",
                 blocks.size() * (kBlock >> 20));
    _exit(97);
}

// The number of this opening among all helpers sharing the ledger; 0 without a ledger.
qint64 openingNumber()
{
    const QByteArray ledger = qgetenv("QRVN_WORKER_FAULT_LEDGER");
    if (ledger.isEmpty())
        return 0;
    const int fd = ::open(ledger.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    struct stat st
    {
    };
    const bool counted = ::write(fd, "o", 1) == 1 && ::fstat(fd, &st) == 0;
    ::close(fd);
    return counted ? qint64(st.st_size) : 0;
}

void misbehave(const Fault& fault, const WorkerServer::Request& request)
{
    // A region of a page is rendered as the page is.
    const Op op = request.op == Op::RenderRegion ? Op::Render : request.op;
    if (fault.kind.isEmpty() || op != fault.op ||
        (!fault.fileName.isEmpty() && request.fileName != fault.fileName))
        return;
    if (fault.op == Op::Open && fault.page != 0) {
        const qint64 opening = openingNumber();
        if (fault.page > 0 ? opening < fault.page : opening > -fault.page)
            return;
    } else if (fault.op != Op::Open && fault.page > 0 && request.page != fault.page) {
        return;
    }
    if (fault.kind == QLatin1String("hang")) {
        for (;;)
            pause();
    }
    if (fault.kind == QLatin1String("segv"))
        std::raise(SIGSEGV);
    if (fault.kind == QLatin1String("exit"))
        _exit(3);
    if (fault.kind == QLatin1String("alloc"))
        takeAllMemory();
#if QRVN_OWN_ALLOCATOR
    if (fault.kind == QLatin1String("nobitmap"))
        failingAllocation.store(size_t(1) << 20, std::memory_order_relaxed);
#endif
    if (fault.kind == QLatin1String("noise")) {
        for (int i = 0; i < 4000; ++i)
            std::fprintf(stderr, "Syntax Error (%d): Illegal character in content stream\n", i);
        std::fflush(stderr);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qrvn::platform::setLibraryThreadLimit();
    qrvn::platform::keepPageBuffers();
    qint64 memoryLimit = -1;
    if (argc == 4 && std::strcmp(argv[1], "--serve") == 0 &&
        std::strcmp(argv[2], "--memory-limit") == 0) {
        bool ok = false;
        memoryLimit = QByteArray(argv[3]).toLongLong(&ok);
        if (!ok)
            memoryLimit = -1;
    }
    if (memoryLimit < 0) {
        std::fprintf(stderr, "usage: qrvn-worker --serve --memory-limit BYTES (started by "
                             "the program, not by hand)\n");
        return 2;
    }
    if (!qrvn::platform::ProcessConfinement::enter(kLifelineFd, memoryLimit, kLifelineFd)) {
        std::fprintf(stderr, "qrvn-worker: cannot limit its memory\n");
        return 1;
    }
    const Fault fault = faultFromEnvironment();
    WorkerServer server(
        qrvn::platform::UniqueFd(kChannelFd),
        [fault](const WorkerServer::Request& request) { misbehave(fault, request); });
    const int code = server.run();
    // Nothing is left to save: skip the libraries' teardown.
    std::fflush(stderr);
    _exit(code);
}
