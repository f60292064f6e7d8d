/*
 * Records resolution and software text in an image by trying two tools in turn: the XMP toolkit
 * first, then exiftool when the toolkit fails. The checks for a link and for disk room come before
 * either tool, so both refusals return with the file untouched. The returned route tells the
 * caller which step settled the call.
 */
#include "engine/outputs/ResolutionStamp.h"

#include "platform/metadata/XmpFile.h"

#include <QDir>
#include <QFileInfo>

namespace qrvn {

namespace {

bool stampThroughXmp(const QString& path, const QString& resolution, const QString& softwareText)
{
    using Ns = platform::XmpFile::Namespace;
    platform::XmpFile xmp(path);
    // The chain stops at the first call that fails, so commit runs only after all three properties
    // were accepted.
    return xmp.isOpen() && xmp.setProperty(Ns::Tiff, QStringLiteral("XResolution"), resolution) &&
           xmp.setProperty(Ns::Tiff, QStringLiteral("YResolution"), resolution) &&
           xmp.setProperty(Ns::Tiff, QStringLiteral("Software"), softwareText) && xmp.commit();
}

}  // namespace

MetadataRoute updatedpi(const QString& fileName, const QString& folderPath, qint64 dpi,
                        const QString& softwareText, const platform::Exiftool& exiftool)
{
    const QString path = QDir(folderPath).filePath(fileName);
    // An output is a file just written here; through a link the stamp would land elsewhere.
    if (QFileInfo(path).isSymLink())
        return MetadataRoute::Refused;
    if (!platform::XmpFile::roomShortage(path).isEmpty())
        return MetadataRoute::NoRoom;
    const QString resolution = QString::number(dpi);
    if (stampThroughXmp(path, resolution, softwareText))
        return MetadataRoute::Xmp;
    const platform::Exiftool::Result result = exiftool.writeTags(
        path, {QStringLiteral("-XResolution=") + resolution,
               QStringLiteral("-YResolution=") + resolution, QStringLiteral("-software=Quorvane")});
    return result.written() ? MetadataRoute::Exiftool : MetadataRoute::NotWritten;
}

}  // namespace qrvn
