#include "platform/system/PreferencesFile.h"

#include "platform/system/AppInfo.h"

#include <QDir>
#include <QFileInfo>

namespace qrvn::platform {

PreferencesFile::PreferencesFile()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             AppInfo::name(), AppInfo::name()))
{
}

PreferencesFile::PreferencesFile(const QString& folder)
    : m_settings(std::make_unique<QSettings>(
          QDir(folder).filePath(AppInfo::name() + QStringLiteral(".conf")), QSettings::IniFormat))
{
}

PreferencesFile::~PreferencesFile() = default;

std::optional<QVariant> PreferencesFile::value(const QString& key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    return m_settings->value(key);
}

void PreferencesFile::setValue(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
}

bool PreferencesFile::sync()
{
    const QString folder = QFileInfo(m_settings->fileName()).absolutePath();
    if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("the folder %1 cannot be created").arg(folder);
        return false;
    }
    m_settings->sync();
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
    return m_settings->fileName();
}

}  // namespace qrvn::platform
