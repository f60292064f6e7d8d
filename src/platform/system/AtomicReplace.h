#pragma once

#include <QString>

namespace qrvn::platform {

// Helpers for replacing a file by a new version made in the same folder (so the final
// rename is atomic: a reader sees either the old file or the complete new one).

// ".ext" of `path` when its extension is plain (1 to 10 letters or digits), else "".
// Names made from it carry the file's kind without anything of a user's name that a
// tool could read as a pattern.
QString plainSuffix(const QString& path);

// Gives `replacement` the permissions of `target` and renames it over `target`. False
// (with both files as they were) when the rename fails. Both must be in one folder.
bool replaceFile(const QString& replacement, const QString& target);

}  // namespace qrvn::platform
