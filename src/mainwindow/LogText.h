#pragma once

#include <QString>
#include <QStringList>

namespace qrvn {

// A log shown newest line first: `lines` (oldest first), each followed by "\n", last line
// on top, above `below`. Costs the length of the result, built in one allocation.
QString linesOnTop(const QStringList& lines, const QString& below);

} // namespace qrvn
