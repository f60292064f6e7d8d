#pragma once

// The C++ files of a source tree, for the tests that read the sources themselves.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <optional>

namespace qrvn::test {

// Every .h and .cpp file under `root`, as paths relative to it.
inline QStringList sourceFiles(const QString& root)
{
    const QDir rootDir(root);
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << rootDir.relativeFilePath(it.next());
    return files;
}

// The text of `file` (relative to `root`); none when it cannot be read.
inline std::optional<QString> sourceText(const QString& root, const QString& file)
{
    QFile source(QDir(root).filePath(file));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    return QString::fromUtf8(source.readAll());
}

}  // namespace qrvn::test
