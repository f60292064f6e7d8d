/*
 * Runs the 48-bit rewrite on one finished TIFF and turns a failure into a status line and a false
 * result for the caller.
 */
#include "engine/outputs/Rgb48Rewrite.h"

#include "engine/context/ConversionContext.h"
#include "engine/outputs/PageWriter.h"

#include <QDir>

namespace qrvn {

platform::Rgb48Rewriter::Result writergb48(const QString& path)
{
    return platform::Rgb48Rewriter::rewrite(path);
}

bool rgb48Step(const RunContext& run, const QString& folderPath, const QString& fileName)
{
    const platform::Rgb48Rewriter::Result result = writergb48(QDir(folderPath).filePath(fileName));
    // Any outcome but Failed passes, so a path without a file also returns true.
    if (result.outcome != platform::Rgb48Rewriter::Outcome::Failed)
        return true;
    run.status.addLine(unableToSaveLine(
        fileName, QStringLiteral("the 48-bit rewrite failed, the file is kept as written: ") +
                      result.message));
    return false;
}

}  // namespace qrvn
