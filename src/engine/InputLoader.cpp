/*
 * Resets the loader's fields to fixed values, then decodes the file's first picture; a failed read
 * leaves a null image.
 */
#include "engine/PageStages.h"

#include <QDir>
#include <QImageReader>

namespace qrvn {

void loadpicture(const RunContext& run, InputState& input)
{
    input.toosmall = false;
    input.ispdf = false;
    input.dpi = 150;
    input.ocopyright = QStringLiteral(" ");
    QImageReader reader(QDir(input.folderPath).filePath(input.fileName));
    input.image = reader.read();
}

}  // namespace qrvn
