/*
 * Reduces each path to one or two case-folded keys; an output clashes with an input when their key
 * sets share at least one, so names differing only in case clash too.
 */
#include "engine/stages/OutputPathKeys.h"

#include <QDir>
#include <QFileInfo>

namespace qrvn {

void addPathKeys(const QString& folder, const QString& name, QSet<QString>& keys)
{
    const QString path = folder + QLatin1Char('/') + name;
    keys.insert(QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toCaseFolded());
    QString canonical = QFileInfo(path).canonicalFilePath();
    // A file that does not exist has no canonical path, so its folder is resolved instead; an
    // output reached through a linked folder still gets a resolved key.
    if (canonical.isEmpty()) {
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        if (!canonicalFolder.isEmpty())
            canonical = canonicalFolder + QLatin1Char('/') + name;
    }
    if (!canonical.isEmpty())
        keys.insert(QDir::cleanPath(canonical).toCaseFolded());
}

QSet<QString> inputPathKeysOf(const JobTable& table)
{
    QSet<QString> keys;
    for (qint64 r = 0; r <= table.llistcount(); ++r)
        addPathKeys(table.cell(r, JobTable::Folder), table.cell(r, JobTable::FileName), keys);
    return keys;
}

bool replacesInput(const QString& folder, const QString& name, const QSet<QString>& keys)
{
    QSet<QString> own;
    addPathKeys(folder, name, own);
    return own.intersects(keys);
}

}  // namespace qrvn
