/*
 * Builds the log sentence and the error-list entry for a failed input.
 */
#include "engine/context/ConversionContext.h"

namespace qrvn {

QString loadErrorLine(const QString& fileName)
{
    return QStringLiteral("There is an error loading ") + fileName +
           QStringLiteral(". Please Check that it is not faulty.");
}

QString errorListEntry(const InputState& input)
{
    // The leading line end separates entries appended in turn.
    return QLatin1Char('\n') + input.folderPath + QLatin1Char('/') + input.fileName;
}

}  // namespace qrvn
