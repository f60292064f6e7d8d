#pragma once

#include "platform/system/PreferencesStore.h"

#include <QSettings>

#include <memory>

namespace qrvn::platform {

// The preferences kept in a QSettings file: by default the user's configuration folder
// (XDG_CONFIG_HOME, "Quorvane/Quorvane.conf"), or a file in a folder the caller names
// (tests and the headless driver, which never touch the user's own file). The INI format
// keeps no types: a boolean reads back as the text "true" or "false".
class PreferencesFile : public PreferencesStore
{
public:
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

    QString fileName() const;

private:
    std::unique_ptr<QSettings> m_settings;
    QString m_error;
};

}  // namespace qrvn::platform
