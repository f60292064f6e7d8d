#pragma once

#include "engine/outputs/MetadataRoute.h"
#include "platform/metadata/Exiftool.h"
#include "platform/system/AppInfo.h"

#include <QString>

namespace qrvn {

// `updatedpi`: stamps the output resolution and the software text into an image file the
// writer stage has just written, when the run does not copy metadata.
//
// The XMP toolkit sets tiff:XResolution and tiff:YResolution to `dpi` in decimal (no
// lower limit, 0 gives "0") and tiff:Software to `softwareText`, creating the packet when
// the file has none; for JPEG and TIFF the toolkit also carries them into the native
// tags. When the toolkit cannot open or cannot write the file, exiftool writes
// "-XResolution=", "-YResolution=" and "-software=Quorvane" instead (nothing when the
// tool is missing). Either way the file is replaced only by a complete new version. An
// image that is a link is refused (MetadataRoute::Refused): nothing is edited; so is
// one whose disk cannot hold the copies an update takes (MetadataRoute::NoRoom).
//
// The image is the file `fileName` in `folderPath`. Runs on the calling (worker) thread,
// blocking while exiftool runs; reads no shared state.
MetadataRoute updatedpi(const QString& fileName, const QString& folderPath, qint64 dpi,
                        const QString& softwareText = platform::AppInfo::softwareText(),
                        const platform::Exiftool& exiftool = platform::Exiftool());

}  // namespace qrvn
