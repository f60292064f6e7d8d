#include "platform/system/AtomicReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace qrvn::platform {

namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// The process's umask, read without changing it where the system tells it (Linux, in
// /proc/self/status).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    // Elsewhere the umask can only be read by setting it. It belongs to the whole process:
    // while it is briefly the strictest one, a file another thread creates is private
    // rather than open to everyone.
    static std::mutex guard;
    const std::lock_guard<std::mutex> lock(guard);
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}

bool isFolder(const QString& path)
{
    struct stat info
    {
    };
    return ::lstat(nativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The permissions a new version of `target` gets: those of the regular file it replaces,
// else those of any new file.
mode_t replacementMode(const QString& target)
{
    struct stat info
    {
    };
    if (::lstat(nativePath(target).constData(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 0777;
    return 0666 & ~currentUmask();
}

QString systemReason(int error)
{
    return QString::fromStdString(std::error_code(error, std::generic_category()).message());
}

}  // namespace

AtomicReplace::AtomicReplace(const QString& target) : m_target(target) {}

AtomicReplace::~AtomicReplace()
{
    discard();
}

bool AtomicReplace::open()
{
    discard();
    m_error.clear();
    if (isFolder(m_target))
        return fail(QStringLiteral("a folder has this name"));
    // Short, so that it fits wherever the target's name does; beside the target, so that
    // the rename stays on one file system.
    m_temp = std::make_unique<QTemporaryFile>(QFileInfo(m_target).absolutePath() +
                                              QStringLiteral("/.qrvn-XXXXXX"));
    if (!m_temp->open()) {
        const QString reason = m_temp->errorString();
        m_temp.reset();
        return fail(reason);
    }
    return true;
}

QFile& AtomicReplace::file()
{
    return *m_temp;
}

QString AtomicReplace::temporaryPath() const
{
    return m_temp ? m_temp->fileName() : QString();
}

bool AtomicReplace::commit()
{
    if (!m_temp)
        return fail(QStringLiteral("no file is open"));
    if (m_temp->isOpen()) {
        // close() forgets a failed flush: flush first.
        const bool written = m_temp->error() == QFileDevice::NoError && m_temp->flush();
        if (written) {
            // Onto the disk before the rename; ignored where the file system cannot sync.
            ::fsync(m_temp->handle());
            m_temp->close();
        }
        if (!written || m_temp->error() != QFileDevice::NoError) {
            const QString reason = m_temp->errorString();
            discard();
            return fail(reason);
        }
    }
    if (!replaceFile(m_temp->fileName(), m_target)) {
        const QString reason = systemReason(errno);
        discard();
        return fail(reason);
    }
    m_temp->setAutoRemove(false);
    m_temp.reset();
    return true;
}

void AtomicReplace::discard()
{
    // The temporary file removes itself.
    m_temp.reset();
}

QString AtomicReplace::errorString() const
{
    if (m_error.isEmpty() && m_temp)
        return m_temp->errorString();
    return m_error;
}

bool AtomicReplace::fail(const QString& reason)
{
    m_error = reason;
    return false;
}

QString plainSuffix(const QString& path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    const QString suffix = QFileInfo(path).suffix();
    return plain.match(suffix).hasMatch() ? QStringLiteral(".") + suffix : QString();
}

bool replaceFile(const QString& replacement, const QString& target)
{
    const QByteArray from = nativePath(replacement);
    ::chmod(from.constData(), replacementMode(target));
    // rename() replaces a link itself, never what it points to.
    return std::rename(from.constData(), nativePath(target).constData()) == 0;
}

bool replaceWithCopy(const QString& source, const QString& target, QString* error)
{
    QFile input(source);
    AtomicReplace output(target);
    bool copied = input.open(QIODevice::ReadOnly) && output.open();
    while (copied && !input.atEnd()) {
        const QByteArray chunk = input.read(1 << 20);
        copied = !chunk.isEmpty() && output.file().write(chunk) == chunk.size();
    }
    if (copied && output.commit())
        return true;
    *error = input.error() != QFileDevice::NoError ? input.errorString() : output.errorString();
    return false;
}

}  // namespace qrvn::platform
