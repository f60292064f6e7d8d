#include "platform/image/TiffHandle.h"

#include <QFile>

#include <tiffio.h>

#include <cstdio>
#include <mutex>

namespace qrvn::platform {

namespace {

constexpr int kMaxWarnings = 32;

QString formatMessage(const char* module, const char* fmt, va_list ap)
{
    char buffer[1024];
    va_list copy;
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
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

} // namespace

TiffHandle::~TiffHandle()
{
    close();
}

bool TiffHandle::open(const QString& path, const char* mode, qint64 maxSingleAlloc)
{
    close();
    clearMessages();
    silenceGlobalHandlers();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        m_lastError = QStringLiteral("out of memory");
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, &TiffHandle::onError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &TiffHandle::onWarning, this);
    if (maxSingleAlloc > 0)
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(maxSingleAlloc));
    m_tif = TIFFOpenExt(QFile::encodeName(path).constData(), mode, options);
    TIFFOpenOptionsFree(options);
    if (!m_tif && m_lastError.isEmpty())
        m_lastError = QStringLiteral("cannot open the file");
    return m_tif != nullptr;
}

void TiffHandle::close()
{
    if (m_tif) {
        TIFFClose(m_tif);
        m_tif = nullptr;
    }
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
    static_cast<TiffHandle*>(self)->m_lastError = formatMessage(module, fmt, ap);
    return 1; // handled: libtiff must not pass it on to the process-wide handler
}

int TiffHandle::onWarning(TIFF*, void* self, const char* module, const char* fmt, va_list ap)
{
    auto* handle = static_cast<TiffHandle*>(self);
    if (handle->m_warnings.size() < kMaxWarnings)
        handle->m_warnings.append(formatMessage(module, fmt, ap));
    return 1;
}

} // namespace qrvn::platform
