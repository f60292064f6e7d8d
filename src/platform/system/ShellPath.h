#pragma once

#include <QString>

namespace qrvn::platform {

// `getcmdfile`: the full path of `path` (made absolute against the working folder, links
// resolved where it exists) as one word of a POSIX shell: every character the shell would
// read specially is preceded by a backslash, a line break is quoted ('\n'). For showing a
// command a user may paste; the program itself never runs a shell.
QString getcmdfile(const QString& path);

}  // namespace qrvn::platform
