#pragma once

#include "engine/run/ConversionChoices.h"

#include <QString>

namespace qrvn {

class ControlModel;

// The name of a combined output made from an input's name: everything before the first
// "." + extension (found ignoring case) followed by ".tif" in the TIFF modes, ".pdf"
// otherwise. A name without any "." just gets the new extension.
QString changeext(const QString& name, OutputMode mode);

// Keeps the extension of the merged-file name field `combinefilename` in step with the
// output mode in `imageformat`: ".tif" for TIFF modes, ".pdf" for PDF modes, unchanged
// otherwise. Main thread.
void changefilenamebasedonimageformat(ControlModel& controls);

// Enables `bwformat` and `colorformat` only while `imageformat` is at the custom page
// format row. Main thread.
void checkcolorformat(ControlModel& controls);

}  // namespace qrvn
