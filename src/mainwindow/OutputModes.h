#pragma once

#include <QString>
#include <QStringList>

namespace qrvn::outputmode {

// The captions of the output-mode popup `imageformat`, in its row order: the control
// inventory fills the popup from them. The snapshot parses the chosen one into an
// OutputMode (engine/context/ConversionChoices.h), ignoring case; the settings store keeps the
// row index.
inline const QString MergeMultipageTiff =
    QStringLiteral("Merge All Documents to a Single Multipages TIFF");
inline const QString OneFileOneMultipageTiff =
    QStringLiteral("Extract One File to One Multipages TIFF");
inline const QString SinglePageTiff = QStringLiteral("Extract to Multiple Single Page TIFF");
inline const QString MergePdf = QStringLiteral("Merge All Documents to a Single PDF File");
inline const QString OneFileOnePdf = QStringLiteral("Extract One File to One PDF File");
inline const QString SinglePagePdf = QStringLiteral("Extract to Multiple Single Page PDF Files");
inline const QString SinglePageJpeg = QStringLiteral("Extract to Multiple Single Page JPEG");
inline const QString SinglePagePng = QStringLiteral("Extract to Multiple Single Page PNG");
inline const QString CustomPageFormat =
    QStringLiteral("Extract to Multiple Single Page (Custom Page Format)");
inline const QString TextFiles = QStringLiteral("Extract to Multiple Text Files");
inline const QString SinglePageHeic = QStringLiteral("Extract to Multiple Single Page HEIC");

inline QStringList all()
{
    return {MergeMultipageTiff, OneFileOneMultipageTiff, SinglePageTiff,
            MergePdf,           OneFileOnePdf,           SinglePagePdf,
            SinglePageJpeg,     SinglePagePng,           CustomPageFormat,
            TextFiles,          SinglePageHeic};
}

}  // namespace qrvn::outputmode
