#pragma once

#include "platform/metadata/Rgb48Rewriter.h"

#include <QString>

namespace qrvn {

struct RunContext;

// `writergb48`: rewrites the TIFF at `path` so that every image in it, in its order, is
// RGB with 16 bits per channel (see platform::Rgb48Rewriter for what is kept). A path
// that does not exist is left alone (Missing). A file that cannot be rewritten stays
// exactly as it was; the result is Failed with the reason. Never throws.
//
// Runs on the calling (worker) thread. In the writer stage it comes after the metadata
// step and before the source's dates are set.
platform::Rgb48Rewriter::Result writergb48(const QString& path);

// The 48-bit step of the writer stage for the finished TIFF `fileName` in `folderPath`:
// writergb48 on it. True when the file was rewritten (or is not there). False after the
// line "Unable to Save " + fileName + ": " + the reason when the rewrite failed: the file
// stays as written and the caller runs none of its later steps (no dates, no " has been
// Saved" line); the run goes on with the next page.
bool rgb48Step(const RunContext& run, const QString& folderPath, const QString& fileName);

}  // namespace qrvn
