#include "pdf/finishing/CompressPdf.h"

#include "platform/system/AtomicReplace.h"

#include <QFile>
#include <QFileInfo>

namespace qrvn {

namespace {

// Puts the source in the destination's place when the caller needs an output either way.
bool keepSource(const QString& source, const QString& destination)
{
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(destination).absoluteFilePath())
        return true;
    if (QFileInfo(source).absolutePath() == QFileInfo(destination).absolutePath())
        return platform::replaceFile(source, destination);
    QFile::remove(destination);
    return QFile::rename(source, destination);
}

}  // namespace

CompressOutcome compresspdf(const QString& source, const QString& destination, const QString& level,
                            const QString& ownerPassword, const QString& userPassword, bool keep)
{
    Q_UNUSED(level);
    Q_UNUSED(ownerPassword);
    Q_UNUSED(userPassword);
    // The image compression is not built yet: say so, and leave the document uncompressed.
    CompressOutcome outcome;
    outcome.error =
        QStringLiteral("PDF compression is not available yet: the PDF was left uncompressed");
    if (!keep && !keepSource(source, destination))
        outcome.error +=
            QStringLiteral("; ") + destination + QStringLiteral(" could not be written");
    return outcome;
}

}  // namespace qrvn
