#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qrvn::test {

// Small checks on files that tests of file-rewriting code share.

// The file's bytes; empty when it cannot be read.
QByteArray fileBytes(const QString& path);
// Every entry of `folder`, hidden ones included, sorted by name.
QStringList folderEntries(const QString& folder);
// The permission bits of the file (st_mode & 07777); -1 when it does not exist.
int fileMode(const QString& path);

}  // namespace qrvn::test
