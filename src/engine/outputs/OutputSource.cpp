/*
 * Copies out of an input what the steps after writing need, and runs the metadata step on a
 * finished output. After the disk check that step takes one of two ways: the resolution stamp
 * alone, or the source's tags followed by the texts.
 */
#include "engine/outputs/OutputSource.h"

#include "engine/context/ConversionContext.h"
#include "engine/outputs/MetadataWriter.h"
#include "engine/outputs/ResolutionStamp.h"
#include "platform/metadata/MetadataTools.h"
#include "platform/metadata/XmpFile.h"

#include <QDir>

namespace qrvn {

using platform::copyexif;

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

bool roomForMetadata(const RunContext& run, const QString& folder, const QString& name)
{
    const QString shortage = platform::XmpFile::roomShortage(QDir(folder).filePath(name));
    // Both values go into one arg() call, so a "%2" inside a file name is not taken for a
    // placeholder.
    if (!shortage.isEmpty())
        run.status.addLine(
            QStringLiteral("Unable to Write the Metadata into %1: %2").arg(name, shortage));
    return shortage.isEmpty();
}

void metadataStep(const RunContext& run, const OutputSource& source, const QString& folder,
                  const QString& name, const QString& format, qint64 dpi, bool tagsCopied)
{
    if (!roomForMetadata(run, folder, name))
        return;
    const platform::Exiftool exiftool = exiftoolFor(run);
    if (!run.snapshot.mincludeexif) {
        updatedpi(name, folder, dpi, run.env.softwareText, exiftool);
        return;
    }
    // The copy must come before the texts, or the source's tags would replace what updatenotesnew
    // wrote.
    if (!tagsCopied)
        copyexif(source.fileName, source.folderPath, name, folder, exiftool);
    updatenotesnew(run, source.ocopyright, name, folder, source.row, format, dpi);
}

}  // namespace qrvn
