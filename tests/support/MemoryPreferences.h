#pragma once

#include "platform/system/PreferencesStore.h"

#include <QHash>

namespace qrvn::test {

// Preferences held in memory with their types, for tests that check what kind of value
// was stored or that need a sync to fail.
class MemoryPreferences : public platform::PreferencesStore
{
public:
    std::optional<QVariant> value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override { values.insert(key, value); }
    bool sync() override;
    QString errorString() const override
    {
        return syncFails ? QStringLiteral("disk full") : QString();
    }

    QHash<QString, QVariant> values;
    bool syncFails = false;
    int syncs = 0;
};

}  // namespace qrvn::test
