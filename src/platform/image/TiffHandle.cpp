/*
 * Wraps a libtiff handle on a file or on a QByteArray and collects its messages per object. Both
 * open functions go through openWith, which closes what was open, installs the handlers and runs
 * the opener it is given. For memory, libtiff calls the MemoryFile procedures, which work directly
 * on the caller's buffer, so that buffer must outlive the open handle.
 */
#include "platform/image/TiffHandle.h"

#include <QFile>

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace qrvn::platform {

namespace {

// Bounds the list for files that warn over and over; later warnings are dropped.
constexpr int kMaxWarnings = 32;

QString formatMessage(const char* module, const char* fmt, va_list ap)
{
    char buffer[1024];
    va_list copy;
    // vsnprintf uses up the list it gets, so it works on a copy. Text over 1023 bytes is cut.
    va_copy(copy, ap);
    std::vsnprintf(buffer, sizeof buffer, fmt, copy);
    va_end(copy);
    const QString text = QString::fromLocal8Bit(buffer);
    if (!module || !*module)
        return text;
    return QString::fromLocal8Bit(module) + QStringLiteral(": ") + text;
}

// A few libtiff paths still report through the process-wide handlers, which print to
// standard error by default. Silence them once; every handle has its own handlers.
void silenceGlobalHandlers()
{
    static std::once_flag once;
    // Handles may be opened on several threads at once; call_once makes the others wait until the
    // handlers are replaced.
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

}  // namespace

TiffHandle::TiffHandle() = default;

TiffHandle::~TiffHandle()
{
    close();
}

// What libtiff's client handle points to: a position in a buffer that it does not own.
struct TiffHandle::MemoryFile
{
    QByteArray* data = nullptr;
    qint64 pos = 0;

    static MemoryFile& of(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }
    static tmsize_t read(thandle_t handle, void* buffer, tmsize_t size)
    {
        MemoryFile& f = of(handle);
        // At or past the end the difference is clamped to 0, so nothing is read. With 100 bytes
        // and pos 90, a request for 20 yields 10.
        const qint64 n = std::clamp<qint64>(f.data->size() - f.pos, 0, size);
        if (n > 0)
            std::memcpy(buffer, f.data->constData() + f.pos, size_t(n));
        f.pos += n;
        return tmsize_t(n);
    }
    static tmsize_t write(thandle_t handle, void* buffer, tmsize_t size)
    {
        MemoryFile& f = of(handle);
        if (size < 0 || f.pos + size > qint64(INT_MAX))
            return -1;
        // Grows only when the write ends past the data, since libtiff also seeks back to overwrite
        // earlier bytes.
        if (f.pos + size > f.data->size())
            f.data->resize(qsizetype(f.pos + size));
        std::memcpy(f.data->data() + f.pos, buffer, size_t(size));
        f.pos += size;
        return size;
    }
    static toff_t seek(thandle_t handle, toff_t offset, int whence)
    {
        MemoryFile& f = of(handle);
        const qint64 base = whence == SEEK_CUR ? f.pos : whence == SEEK_END ? f.data->size() : 0;
        // toff_t is unsigned; the signed cast brings back negative offsets, so SEEK_CUR with -8
        // steps back 8 bytes.
        const qint64 pos = base + qint64(offset);
        if (pos < 0)
            return toff_t(-1);
        f.pos = pos;
        return toff_t(pos);
    }
    // The buffer belongs to the caller, so nothing is released.
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t handle) { return toff_t(of(handle).data->size()); }
    // 0 means that no mapping is available.
    static int map(thandle_t, void**, toff_t*) { return 0; }
    static void unmap(thandle_t, void*, toff_t) {}
};

bool TiffHandle::openWith(const char* mode, qint64 maxSingleAlloc,
                          const std::function<TIFF*(TIFFOpenOptions*)>& open)
{
    close();
    clearMessages();
    silenceGlobalHandlers();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        m_lastError = QStringLiteral("out of memory");
        return false;
    }
    // libtiff keeps `this` for the handlers, so the object must stay in place while a file is
    // open.
    TIFFOpenOptionsSetErrorHandlerExtR(options, &TiffHandle::onError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &TiffHandle::onWarning, this);
    if (maxSingleAlloc > 0)
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(maxSingleAlloc));
    m_tif = open(options);
    // libtiff has taken over the settings by now, so the options can go whether or not the open
    // worked.
    TIFFOpenOptionsFree(options);
    // Ensures a failed open has a text even if libtiff reported none.
    if (!m_tif && m_lastError.isEmpty())
        m_lastError = QStringLiteral("cannot open the file");
    return m_tif != nullptr;
}

bool TiffHandle::open(const QString& path, const char* mode, qint64 maxSingleAlloc)
{
    const QByteArray name = QFile::encodeName(path);
    return openWith(mode, maxSingleAlloc, [&](TIFFOpenOptions* options) {
        return TIFFOpenExt(name.constData(), mode, options);
    });
}

bool TiffHandle::openMemory(QByteArray* buffer, const char* mode, qint64 maxSingleAlloc)
{
    auto memory = std::make_unique<MemoryFile>();
    memory->data = buffer;
    // Clears old content, which could otherwise remain behind a shorter new file.
    if (mode[0] == 'w')
        buffer->clear();
    // The object stays at this address when its ownership moves to m_memory below.
    MemoryFile* file = memory.get();
    const bool opened = openWith(mode, maxSingleAlloc, [&](TIFFOpenOptions* options) {
        // "m": never map the buffer; libtiff reads it through the procedures.
        const std::string flags = std::string(mode) + "m";
        return TIFFClientOpenExt("memory", flags.c_str(), file, &MemoryFile::read,
                                 &MemoryFile::write, &MemoryFile::seek, &MemoryFile::close,
                                 &MemoryFile::size, &MemoryFile::map, &MemoryFile::unmap, options);
    });
    // Stored only now because openWith starts with close(), which resets m_memory. After a failed
    // open the local pointer frees it.
    if (opened)
        m_memory = std::move(memory);
    return opened;
}

void TiffHandle::close()
{
    if (m_tif) {
        // Closing may still write through the MemoryFile, so m_memory is released afterwards.
        TIFFClose(m_tif);
        m_tif = nullptr;
    }
    m_memory.reset();
}

void TiffHandle::clearMessages()
{
    m_lastError.clear();
    m_warnings.clear();
}

QString TiffHandle::errorText(const QString& fallback) const
{
    if (m_lastError.isEmpty())
        return fallback;
    return fallback + QStringLiteral(": ") + m_lastError;
}

int TiffHandle::onError(TIFF*, void* self, const char* module, const char* fmt, va_list ap)
{
    // Each error replaces the one before, so errorText shows the latest.
    static_cast<TiffHandle*>(self)->m_lastError = formatMessage(module, fmt, ap);
    return 1;  // handled: libtiff must not pass it on to the process-wide handler
}

int TiffHandle::onWarning(TIFF*, void* self, const char* module, const char* fmt, va_list ap)
{
    auto* handle = static_cast<TiffHandle*>(self);
    if (handle->m_warnings.size() < kMaxWarnings)
        handle->m_warnings.append(formatMessage(module, fmt, ap));
    // Dropped warnings count as handled too and do not reach the process-wide handler.
    return 1;
}

}  // namespace qrvn::platform
