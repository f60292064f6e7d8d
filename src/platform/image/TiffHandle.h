#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdarg>
#include <functional>
#include <memory>

struct tiff;
struct TIFFOpenOptions;

namespace qrvn::platform {

// One open libtiff handle and the messages libtiff reported on it. Shared by TiffReader,
// TiffWriter, the page counter and readTiffDescription; not meant for other callers.
//
// libtiff's messages go to handlers installed on this handle only (libtiff's open
// options), so two handles on two threads never see each other's messages and nothing
// is printed. Not copyable or movable: libtiff keeps a pointer to this object.
// Use from one thread at a time.
class TiffHandle
{
public:
    TiffHandle();
    ~TiffHandle();
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;

    // Opens `path` with a libtiff mode ("r", "w", ...). No single allocation libtiff makes
    // on this handle may exceed `maxSingleAlloc` bytes (0: libtiff's own rule). Closes a
    // handle already open first. On failure returns false and lastError() says why.
    bool open(const QString& path, const char* mode, qint64 maxSingleAlloc = 0);
    // The same on a file held in `buffer` ("r" reads it, "w" writes it from the start),
    // which must outlive the handle.
    bool openMemory(QByteArray* buffer, const char* mode, qint64 maxSingleAlloc = 0);

    // Closes the handle (TIFFClose, which writes nothing more once the caller has
    // flushed). Safe when not open.
    void close();

    bool isOpen() const { return m_tif != nullptr; }
    struct tiff* get() const { return m_tif; }

    // The most recent error libtiff reported on this handle, "module: message"; empty
    // when there was none since clearMessages().
    QString lastError() const { return m_lastError; }
    // Warnings since clearMessages(), oldest first (at most a few dozen are kept).
    const QStringList& warnings() const { return m_warnings; }
    void clearMessages();
    void clearError() { m_lastError.clear(); }

    // `fallback` when libtiff reported no error, otherwise fallback + ": " + lastError().
    QString errorText(const QString& fallback) const;

private:
    struct MemoryFile;
    bool openWith(const char* mode, qint64 maxSingleAlloc,
                  const std::function<struct tiff*(struct TIFFOpenOptions*)>& open);
    static int onError(struct tiff*, void* self, const char* module, const char* fmt, va_list ap);
    static int onWarning(struct tiff*, void* self, const char* module, const char* fmt, va_list ap);

    struct tiff* m_tif = nullptr;
    std::unique_ptr<MemoryFile> m_memory;  // the buffer of openMemory(), while open
    QString m_lastError;
    QStringList m_warnings;
};

}  // namespace qrvn::platform
