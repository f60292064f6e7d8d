#include "platform/system/AtomicReplace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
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

// Sweeps each folder once per process, on the first temporary file made there.
void removeLeftoversOnce(const QString& folder)
{
    static std::mutex guard;
    static QSet<QString> swept;
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (swept.contains(folder))
            return;
        swept.insert(folder);
    }
    removeLeftoverTemporaries(folder);
}

}  // namespace

// Unbuffered, and a write is retried after a short count: on a full disk the retry fails
// with the system's reason, where a buffered flush or a short count would give none.
class AtomicReplace::TemporaryFile : public QTemporaryFile
{
public:
    using QTemporaryFile::QTemporaryFile;

    bool openLocked()
    {
        if (!QTemporaryFile::open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            return false;
        // Where the file system has no locks, the age alone guards it.
        ::flock(handle(), LOCK_EX | LOCK_NB);
        return true;
    }

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const qint64 written = QTemporaryFile::writeData(data + done, size - done);
            if (written <= 0)
                return -1;
            done += written;
        }
        return done;
    }
};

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
    const QString folder = QFileInfo(m_target).absolutePath();
    removeLeftoversOnce(folder);
    // Short, so that it fits wherever the target's name does; beside the target, so that
    // the rename stays on one file system.
    m_temp = std::make_unique<TemporaryFile>(folder + QStringLiteral("/.qrvn-XXXXXX"));
    if (!m_temp->openLocked()) {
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
        if (m_temp->error() != QFileDevice::NoError || !m_temp->flush()) {
            const QString reason = m_temp->errorString();
            discard();
            return fail(reason);
        }
        // Onto the disk before the rename, also what a writer wrote by name; only a file
        // system that cannot sync is excused.
        if (::fsync(m_temp->handle()) != 0 && errno != EINVAL && errno != ENOTSUP) {
            const QString reason = systemReason(errno);
            discard();
            return fail(reason);
        }
        m_temp->close();
        if (m_temp->error() != QFileDevice::NoError) {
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

int removeLeftoverTemporaries(const QString& folder, qint64 ageSeconds)
{
    static const QRegularExpression ours(
        QStringLiteral("^\\.qrvn-[A-Za-z0-9]{6}(\\.[A-Za-z0-9]{1,10})?$"));
    const qint64 before = QDateTime::currentSecsSinceEpoch() - ageSeconds;
    int removed = 0;
    const QStringList names = QDir(folder).entryList({QStringLiteral(".qrvn-*")},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!ours.match(name).hasMatch())
            continue;
        const QByteArray path = nativePath(folder + QLatin1Char('/') + name);
        // Never through a link; never blocking on a pipe.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened
        {
        };
        struct stat named
        {
        };
        // A writer holds its lock until it commits or discards.
        const bool leftover = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                              opened.st_mtime < before && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                              ::lstat(path.constData(), &named) == 0 &&
                              named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
        if (leftover && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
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
