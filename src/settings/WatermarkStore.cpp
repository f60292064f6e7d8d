#include "settings/WatermarkStore.h"

#include "platform/image/PngReader.h"
#include "platform/system/WorkingFolder.h"

#include <QFileInfo>

namespace qrvn {

QString WatermarkStore::path()
{
    return platform::WorkingFolder::file(QStringLiteral("thewatermark.png"));
}

QImage WatermarkStore::load()
{
    const QString file = path();
    if (!QFileInfo(file).isFile())
        return QImage();
    const platform::PngReadResult png = platform::PngReader::read(file);
    return png.ok() ? png.image : QImage();
}

}  // namespace qrvn
