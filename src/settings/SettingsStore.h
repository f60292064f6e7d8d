#pragma once

#include "settings/SettingsFollowUps.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace qrvn {

class ControlModel;
namespace platform {
class CredentialStore;
class PreferencesStore;
}  // namespace platform

// The settings of the main window from one run to the next: every stored control of the
// model (ControlModel::storedControls(), with its key, place and form) is written to the
// preferences store, the two default PDF passwords to the credential store, at every
// save, and read back once when the window opens. Main thread only; the model and both
// stores must outlive this object.
class SettingsStore
{
public:
    SettingsStore(ControlModel& controls, platform::PreferencesStore& preferences,
                  platform::CredentialStore& credentials, SettingsFollowUps followUps = {});

    // The preference key that keeps the caption font's family name beside its row index,
    // so the same font is found again when the list of installed fonts has changed.
    static const QString FontFamilyKey;

    // Runs the before-save step, normalises the merged-output name, writes every stored
    // control in the registry's order and synchronises the preferences once. Returns ""
    // when everything was kept, else one text that says what was not (the preferences,
    // the passwords or both); the values that could be written stay written. A password
    // whose read failed at the restore is not written back while its field still holds
    // what the restore left there, so a locked or absent credential store never gets
    // empty passwords over the real ones. A credential store that cannot be used is told
    // only when a password is lost by it (a typed one, or one kept earlier), and at most
    // once in the life of this object, loads included.
    QString savesettings();

    // The start-up restore: fills the caption font menu with `fontFamilies` (skipping
    // names that contain "al "), reads every restored key into its control, then gives
    // blank and unselected controls their defaults and brings the dependent controls into
    // step. Returns "" or one text: the preferences' opening notice (a file set aside),
    // then that the kept passwords could not be read (their fields keep their texts);
    // nothing of passwords when none was kept.
    QString loadsettings(const QStringList& fontFamilies);

    // The families the platform's font database lists, in its order.
    static QStringList installedFontFamilies();

private:
    // The preference that says whether a non-empty password is kept under `secretKey`:
    // written at every answer of the credential store, never holding the password.
    static QString keptKey(const QString& secretKey);
    bool keptInKeyring(const QString& secretKey) const;
    // True the first time only; the store's own error goes to the error output.
    bool tellKeyringOnce(const QString& error);
    void restoreSecret(const QString& key, QString& keyringError);

    ControlModel& m_controls;
    platform::PreferencesStore& m_preferences;
    platform::CredentialStore& m_credentials;
    SettingsFollowUps m_followUps;
    // Passwords whose read failed, with the text their field held afterwards.
    QHash<QString, QString> m_unreadSecrets;
    bool m_keyringTold = false;
};

}  // namespace qrvn
