/*
 * Sorts files into kinds by name alone, without opening them, and gives each kind its report text.
 */
#include "audit/AuditFileType.h"

#include <QFileInfo>

namespace qrvn {

AuditFileType auditFileType(const QString& path)
{
    // suffix() is what follows the last dot: "a.b.PDF" gives "pdf", while "scan.pdf.bak" gives
    // "bak" and ends as Unknown, as does a name without a dot.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"pdf")
        return AuditFileType::Pdf;
    if (extension == u"png")
        return AuditFileType::Png;
    if (extension == u"tif" || extension == u"tiff")
        return AuditFileType::Tiff;
    if (extension == u"jpg" || extension == u"jpe" || extension == u"jpeg" || extension == u"jfif")
        return AuditFileType::Jpeg;
    return AuditFileType::Unknown;
}

QString auditFileTypeText(AuditFileType type)
{
    switch (type) {
    case AuditFileType::Pdf:
        return QStringLiteral("PDF");
    case AuditFileType::Png:
        return QStringLiteral("PNG");
    case AuditFileType::Tiff:
        return QStringLiteral("TIFF");
    case AuditFileType::Jpeg:
        return QStringLiteral("JPG");
    case AuditFileType::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

}  // namespace qrvn
