#pragma once

#include "engine/context/ConversionChoices.h"

#include <QString>

namespace qrvn {

class ControlModel;

// The name of a combined output made from an input's name: everything before the first
// "." + extension (found ignoring case) followed by ".tif" in the TIFF modes, ".pdf"
// otherwise. A name without any "." just gets the new extension.
QString changeext(const QString& name, OutputMode mode);

// The merged multipage TIFF's file name from the name field as taken at Start, so that the
// file's extension follows the mode whatever the field says: a name ending in ".tif" or
// ".tiff" (any case) as it is, any other as the field follows a TIFF mode (what stands
// before the first "." + its own extension, then ".tif"); an empty name "Combine.tif".
QString mergedTiffName(const QString& typed);

// Keeps the extension of the merged-file name field `combinefilename` in step with the
// output mode in `imageformat`: ".tif" for TIFF modes, ".pdf" for PDF modes, unchanged
// otherwise. Main thread.
void changefilenamebasedonimageformat(ControlModel& controls);

// Enables `bwformat` and `colorformat` only while `imageformat` is at the custom page
// format row. Main thread.
void checkcolorformat(ControlModel& controls);

}  // namespace qrvn
