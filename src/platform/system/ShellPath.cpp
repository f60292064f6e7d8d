#include "platform/system/ShellPath.h"

#include <QDir>
#include <QFileInfo>

namespace qrvn::platform {

namespace {

// Characters a shell word may hold as they are.
bool plainInShell(QChar c)
{
    if (c.unicode() >= 0x80)
        return true;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return QStringView(u"/._-+,:@%").contains(c);
}

}  // namespace

QString getcmdfile(const QString& path)
{
    const QFileInfo info(path);
    // Empty when the path does not exist; the fallback then tidies "." and ".." by text alone,
    // without resolving links.
    QString full = info.canonicalFilePath();
    if (full.isEmpty())
        full = QDir::cleanPath(info.absoluteFilePath());
    QString word;
    for (const QChar c : std::as_const(full)) {
        if (c == u'\n')
            word += QStringLiteral("'\n'");
        else if (plainInShell(c))
            word += c;
        else
            word += u'\\' + QString(c);
    }
    return word;
}

}  // namespace qrvn::platform
