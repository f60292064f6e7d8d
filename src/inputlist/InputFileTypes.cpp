/*
 * Holds the accepted input types as separate fixed lists, one for each way files come in. The
 * lists are independent and differ: ".jfif" passes the open dialog and the folder import but not a
 * drop, so a new type has to be entered in each.
 */
#include "inputlist/InputFileTypes.h"

namespace qrvn::inputfiletypes {

QString all()
{
    return QStringLiteral("image/all;application/pdf;image/x-tiff;image/png;image/tiff;image/jpeg");
}

bool isDroppedInput(const QString& name)
{
    for (const char* suffix : {".tif", ".tiff", ".pdf", ".jpg", ".jpe", ".jpeg", ".png"}) {
        // Only the text of the name is tested, so a folder called "x.pdf" passes as well and the
        // caller has to sort folders out.
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList openDialogTypes()
{
    return {QStringLiteral("pdf"),  QStringLiteral("tiff"), QStringLiteral("tif"),
            QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpe"),
            QStringLiteral("jpeg"), QStringLiteral("jfif")};
}

QStringList folderImportSuffixes(const QString& caption)
{
    const QStringList tiff{QStringLiteral(".TIF"), QStringLiteral(".TIFF")};
    const QStringList pdf{QStringLiteral(".PDF")};
    const QStringList jpeg{QStringLiteral(".JPG"), QStringLiteral(".JPEG"), QStringLiteral(".JPE"),
                           QStringLiteral(".JFIF")};
    const QStringList png{QStringLiteral(".PNG")};
    const auto is = [&](const char* text) {
        // The caption must match whole; anything else falls through to all eight suffixes.
        return caption.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
    };
    if (is("Include Only TIFF Documents"))
        return tiff;
    if (is("Include Only PDF Documents"))
        return pdf;
    if (is("Include Only JPEG Images"))
        return jpeg;
    if (is("Include Only PNG Images"))
        return png;
    return jpeg + tiff + pdf + png;
}

}  // namespace qrvn::inputfiletypes
