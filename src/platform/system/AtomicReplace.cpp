#include "platform/system/AtomicReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace qrvn::platform {

QString plainSuffix(const QString& path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    const QString suffix = QFileInfo(path).suffix();
    return plain.match(suffix).hasMatch() ? QStringLiteral(".") + suffix : QString();
}

bool replaceFile(const QString& replacement, const QString& target)
{
    QFile::setPermissions(replacement, QFile::permissions(target));
    return std::rename(QFile::encodeName(replacement).constData(),
                       QFile::encodeName(target).constData()) == 0;
}

}  // namespace qrvn::platform
