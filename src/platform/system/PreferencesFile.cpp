/*
 * Keeps preferences in an INI file through QSettings, but lets QSettings open the file only after
 * its size has been checked. Both constructors run setAsideIfTooLarge() first and make m_settings
 * only when it returns true. Otherwise m_settings stays null for the object's life: value() and
 * setValue() work on m_unsaved in memory, sync() fails, and fileName() gives the refused path. The
 * opening notice is composed during construction and waits in m_notice until it is taken.
 */
#include "platform/system/PreferencesFile.h"

#include "platform/system/AppInfo.h"
#include "platform/system/RenameFolder.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace qrvn::platform {

namespace {

// The file QSettings keeps the user's own preferences in, found without reading it: a
// QSettings reads its file as it is made, so a probe of another application name in the
// same folder gives the folder and the suffix.
QString userPreferencesPath()
{
    // A probe file "X-path-probe.conf" yields the suffix "conf" and so the path "X.conf" in the
    // same folder.
    const QSettings probe(QSettings::IniFormat, QSettings::UserScope, AppInfo::name(),
                          AppInfo::name() + QStringLiteral("-path-probe"));
    const QFileInfo probed(probe.fileName());
    return probed.dir().filePath(AppInfo::name() + QLatin1Char('.') + probed.suffix());
}

QString megabytes(qint64 bytes)
{
    // The shift divides by 1,048,576 and rounds down, so MaximumSize reads "16 MiB".
    return QStringLiteral("%1 MiB").arg(bytes >> 20);
}

}  // namespace

PreferencesFile::PreferencesFile()
{
    // This must come before the QSettings is made, which would already parse the file.
    if (setAsideIfTooLarge(userPreferencesPath()))
        m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                 AppInfo::name(), AppInfo::name());
}

PreferencesFile::PreferencesFile(const QString& folder)
{
    const QString path = QDir(folder).filePath(AppInfo::name() + QStringLiteral(".conf"));
    if (setAsideIfTooLarge(path))
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

PreferencesFile::~PreferencesFile() = default;

bool PreferencesFile::setAsideIfTooLarge(const QString& path)
{
    const QFileInfo info(path);
    // A missing file passes, as there is nothing to move, and so does one of exactly 16,777,216
    // bytes; one byte more is too large.
    if (!info.isFile() || info.size() <= MaximumSize)
        return true;
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    const QString why = QStringLiteral("The preferences file %1 is larger than %2, far more than "
                                       "Quorvane writes, so it was not read")
                            .arg(shown, megabytes(MaximumSize));
    const RenameFolder folder(QFile::encodeName(info.absolutePath()));
    const QByteArray from = QFile::encodeName(info.fileName());
    // The reason is preset for the two endings that set none themselves: a folder that did not
    // open, where the loop never runs, and 1000 names all taken.
    QString reason = folder.isOpen() ? QStringLiteral("no free name beside it")
                                     : QString::fromLocal8Bit(std::strerror(errno));
    // The suffixes run ".set-aside", ".set-aside-2" and so on to ".set-aside-1000".
    for (int n = 1; folder.isOpen() && n <= 1000; ++n) {
        QString name = info.fileName() + QStringLiteral(".set-aside");
        if (n > 1)
            name += QLatin1Char('-') + QString::number(n);
        const RenameOutcome outcome = folder.rename(from, QFile::encodeName(name));
        if (outcome == RenameOutcome::Renamed) {
            m_notice = why + QStringLiteral(": it has been set aside as %1, and the settings "
                                            "start from their defaults.")
                                 .arg(QDir::toNativeSeparators(info.dir().filePath(name)));
            // The old path is free now, so the caller may make its QSettings there and start
            // empty.
            return true;
        }
        // Only a taken name is worth another try; a different failure ends the search with the
        // system's reason.
        if (outcome != RenameOutcome::TargetExists) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
    }
    // The oversized file is still in place. Returning false keeps the constructor from making a
    // QSettings, whose save would overwrite it.
    m_refused = info.absoluteFilePath();
    m_notice = why + QStringLiteral("; it could not be set aside (%1), and no settings are saved "
                                    "over it.")
                         .arg(reason);
    return false;
}

std::optional<QVariant> PreferencesFile::value(const QString& key) const
{
    if (!m_settings) {
        const auto found = m_unsaved.constFind(key);
        return found == m_unsaved.cend() ? std::nullopt : std::optional<QVariant>(*found);
    }
    // QSettings answers a missing key with an invalid QVariant; asking contains() first lets the
    // caller tell an absent key from a stored value.
    if (!m_settings->contains(key))
        return std::nullopt;
    return m_settings->value(key);
}

void PreferencesFile::setValue(const QString& key, const QVariant& value)
{
    if (m_settings)
        m_settings->setValue(key, value);
    else
        m_unsaved.insert(key, value);
}

bool PreferencesFile::sync()
{
    // Fails at each call, though the values set so far remain readable through value() until the
    // object goes.
    if (!m_settings) {
        m_error = QStringLiteral("%1 is larger than %2 and could not be set aside")
                      .arg(QDir::toNativeSeparators(m_refused), megabytes(MaximumSize));
        return false;
    }
    const QString folder = QFileInfo(m_settings->fileName()).absolutePath();
    // mkpath() also succeeds when the folder exists, so this costs little on later saves.
    if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("the folder %1 cannot be created").arg(folder);
        return false;
    }
    m_settings->sync();
    // status() is read after sync() because QSettings reports write and parse failures there
    // rather than through a return value. A status outside these cases counts as failure.
    switch (m_settings->status()) {
    case QSettings::NoError:
        m_error.clear();
        return true;
    case QSettings::AccessError:
        m_error = QStringLiteral("%1 cannot be written").arg(m_settings->fileName());
        return false;
    case QSettings::FormatError:
        m_error = QStringLiteral("%1 is not a valid settings file").arg(m_settings->fileName());
        return false;
    }
    return false;
}

QString PreferencesFile::fileName() const
{
    return m_settings ? m_settings->fileName() : m_refused;
}

}  // namespace qrvn::platform
