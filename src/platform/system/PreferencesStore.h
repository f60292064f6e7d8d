#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace qrvn::platform {

// The application's per-user preferences: one value under each key, a text or a boolean.
// The settings store writes every setting here and reads it back at the next start.
// Main thread only.
class PreferencesStore
{
public:
    virtual ~PreferencesStore() = default;

    // The value under `key` (a QString or a bool), or nothing when the key is absent. A
    // store whose format keeps no types may answer a boolean as the text "true" or
    // "false"; the reader of a boolean key accepts both.
    virtual std::optional<QVariant> value(const QString& key) const = 0;
    // Sets or replaces the value under `key`; pending until sync().
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    // Writes the pending values to permanent storage. False when that failed;
    // errorString() then says why. The values stay set in memory either way.
    virtual bool sync() = 0;
    virtual QString errorString() const = 0;
    // What the user should hear about how the store was opened (a file it could not take
    // and put aside), once: the text is cleared by the call. "" when there is nothing.
    virtual QString takeOpeningNotice() { return {}; }
};

}  // namespace qrvn::platform
