#pragma once

#include <QString>

namespace qrvn {

class ControlModel;

// The merged-output name as the "PDF Merger" keeps it: the name trimmed, with its stem
// (the text before the first "." + its extension, found ignoring case) and ".pdf"; a
// name already ending in ".pdf" in any case is returned unchanged, a blank name or a
// blank stem gives "".
QString mergeFileName(const QString& name);

// Whether `name` names a file directly in the save-in folder: no folder separator, not "."
// or "..", no NUL. The merged outputs are written nowhere else.
bool isMergeFileName(const QString& name);

// Normalises the text of "mergefilename" with mergeFileName(). Main thread.
void mergecheckext(ControlModel& controls);

}  // namespace qrvn
