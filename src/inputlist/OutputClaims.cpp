#include "inputlist/OutputClaims.h"

#include <QDir>
#include <QFileInfo>

namespace qrvn {

OutputClaims::OutputClaims(const QStringList& inputs)
{
    for (const QString& input : inputs) {
        m_inputs.insert(key(input));
        const QString canonical = QFileInfo(input).canonicalFilePath();
        if (!canonical.isEmpty())
            m_inputs.insert(canonical);
    }
}

QString OutputClaims::key(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

bool OutputClaims::isInput(const QString& path) const
{
    if (m_inputs.contains(key(path)))
        return true;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && m_inputs.contains(canonical);
}

QString OutputClaims::unclaimed(const QString& path) const
{
    QString candidate = path;
    while (m_written.contains(key(candidate))) {
        const QFileInfo info(candidate);
        const QString name = info.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString renamed = dot <= 0 ? name + QStringLiteral("_new")
                                         : name.left(dot) + QStringLiteral("_new") + name.mid(dot);
        candidate = info.dir().filePath(renamed);
    }
    return candidate;
}

}  // namespace qrvn
