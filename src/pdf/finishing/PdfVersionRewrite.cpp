#include "pdf/finishing/PdfVersionRewrite.h"

#include <QFile>

#include <array>

namespace qrvn {

namespace {

// The header's version of each choice of the version popups; "" means the source's own.
constexpr std::array<const char*, 15> VersionTable = {
    "",    "1.4", "1.5", "1.6", "1.7", "2.0", "1.6", "1.4",
    "1.4", "1.7", "1.7", "1.7", "1.7", "1.7", "1.7",
};

constexpr qint64 HeaderSearch = 1024;

}  // namespace

QString pdfVersionForChoice(qint64 index, const QString& source)
{
    if (index <= 0 || index >= qint64(VersionTable.size()))
        return source;
    return QString::fromLatin1(VersionTable[size_t(index)]);
}

namespace {

// Where the three characters of the header's version begin in `file`, and what they are;
// -1 when there is no such header.
qsizetype headerVersionAt(QFile& file, QByteArray* old)
{
    const QByteArray head = file.read(HeaderSearch);
    const qsizetype at = head.indexOf("%PDF-");
    if (at < 0 || head.size() < at + 8)
        return -1;
    *old = head.mid(at + 5, 3);
    if (old->contains('\n') || old->contains('\r'))
        return -1;
    return at + 5;
}

}  // namespace

bool perlpdfversionoptimize(const QString& path, qint64 index, const QString& source)
{
    const QByteArray version = pdfVersionForChoice(index, source).toLatin1();
    if (version.size() != 3)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray old;
    const qsizetype at = headerVersionAt(file, &old);
    if (at < 0)
        return false;
    if (old == version)
        return true;
    return file.seek(at) && file.write(version) == 3 && file.flush();
}

QString pdfHeaderVersion(const QString& path)
{
    QFile file(path);
    QByteArray version;
    if (!file.open(QIODevice::ReadOnly) || headerVersionAt(file, &version) < 0)
        return {};
    return QString::fromLatin1(version);
}

}  // namespace qrvn
