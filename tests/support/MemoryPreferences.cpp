/*
 * Looks preferences up in a hash and counts syncs, failed ones included; syncFails decides what
 * sync() returns.
 */
#include "support/MemoryPreferences.h"

namespace qrvn::test {

std::optional<QVariant> MemoryPreferences::value(const QString& key) const
{
    const auto found = values.constFind(key);
    if (found == values.cend())
        return std::nullopt;
    return *found;
}

bool MemoryPreferences::sync()
{
    ++syncs;
    return !syncFails;
}

}  // namespace qrvn::test
