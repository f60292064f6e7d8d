#pragma once

#include "platform/system/PreferencesStore.h"

#include <QHash>
#include <QSettings>

#include <memory>
#include <utility>

namespace qrvn::platform {

// The preferences kept in a QSettings file: by default the user's configuration folder
// (XDG_CONFIG_HOME, "Quorvane/Quorvane.conf"), or a file in a folder the caller names
// (tests and the headless driver, which never touch the user's own file). The INI format
// keeps no types: a boolean reads back as the text "true" or "false".
//
// A file larger than MaximumSize is never read: the program itself writes a few KiB, and
// not 2 MiB with every stored text at the longest a text field takes, while QSettings
// would parse a large file whole at start (and write it back whole at each save). Such a
// file is renamed beside itself to the first free name of "Quorvane.conf.set-aside",
// "Quorvane.conf.set-aside-2", ..., so nothing of it is lost, the settings start from
// nothing, and takeOpeningNotice() says so once. One that cannot be renamed is not read
// either, and no save replaces it (sync() fails, naming it).
class PreferencesFile : public PreferencesStore
{
public:
    static constexpr qint64 MaximumSize = qint64(16) << 20;

    // The user's own preferences.
    PreferencesFile();
    // The preferences kept in `folder` + "/Quorvane.conf"; the folder is created at the
    // first sync() when it is missing.
    explicit PreferencesFile(const QString& folder);
    ~PreferencesFile() override;

    std::optional<QVariant> value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    // QSettings::sync(), then its status(): a file that cannot be written or read is
    // reported here, once per sync.
    bool sync() override;
    QString errorString() const override { return m_error; }
    QString takeOpeningNotice() override { return std::exchange(m_notice, QString()); }

    QString fileName() const;

private:
    // Sets a file of `path` over MaximumSize aside; false when one stays there.
    bool setAsideIfTooLarge(const QString& path);

    std::unique_ptr<QSettings> m_settings;
    QString m_error;
    QString m_notice;
    // A file too large that could not be set aside: kept as it is, and the values live
    // only here.
    QString m_refused;
    QHash<QString, QVariant> m_unsaved;
};

}  // namespace qrvn::platform
