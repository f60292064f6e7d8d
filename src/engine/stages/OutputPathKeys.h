#pragma once

#include "inputlist/JobTable.h"

#include <QSet>
#include <QString>

namespace qrvn {

// Output paths compared with a run's inputs, so that no output replaces an input.

// Adds the keys under which `name` in `folder` is compared: the cleaned absolute path and,
// when the file or its folder exists, the path with links resolved; case is ignored
// throughout. Reads the file system; any thread.
void addPathKeys(const QString& folder, const QString& name, QSet<QString>& keys);

// The keys of every input of `table`.
QSet<QString> inputPathKeysOf(const JobTable& table);

// True when writing `name` into `folder` would replace a file with one of `keys`.
bool replacesInput(const QString& folder, const QString& name, const QSet<QString>& keys);

}  // namespace qrvn
