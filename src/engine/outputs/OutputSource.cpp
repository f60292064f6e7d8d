#include "engine/outputs/OutputSource.h"

#include "engine/run/ConversionContext.h"
#include "engine/outputs/MetadataWriter.h"
#include "engine/outputs/ResolutionStamp.h"
#include "pdf/finishing/MetadataTools.h"

namespace qrvn {

OutputSource outputSourceOf(const InputState& input)
{
    OutputSource source;
    source.row = input.row;
    source.fileName = input.fileName;
    source.folderPath = input.folderPath;
    source.ocopyright = input.ocopyright;
    source.created = input.created;
    source.modified = input.modified;
    return source;
}

void metadataStep(const RunContext& run, const OutputSource& source, const QString& folder,
                  const QString& name, const QString& format, qint64 dpi, bool tagsCopied)
{
    const platform::Exiftool exiftool = exiftoolFor(run);
    if (!run.snapshot.mincludeexif) {
        updatedpi(name, folder, dpi, run.env.softwareText, exiftool);
        return;
    }
    if (!tagsCopied)
        copyexif(source.fileName, source.folderPath, name, folder, exiftool);
    updatenotesnew(run, source.ocopyright, name, folder, source.row, format, dpi);
}

} // namespace qrvn
