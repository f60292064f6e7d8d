#pragma once

#include <QString>

namespace qrvn {

class ControlModel;

// The folder fields of the tool pages ("savein1", "batessavein", "mergesavein", the
// automator's three): read-only texts holding a folder's full path followed by "/", filled
// by their "Select Folder" button or by a drop. Main thread.
namespace folderfield {

// What a drop of `path` (the drag's first item) puts in a field: a folder's own path, the
// parent of a bundle folder (".app", ".bundle") or of a file, then "/".
QString droppedText(const QString& path);

// The button's choice of `folder`: the field shows it + "/". With `bookmark`, the chosen
// folder is also kept in the working folder's "scopedbatesfolder.sf" (the Bates and
// merger buttons share it), replacing what was there; a failure to write it changes
// nothing else.
void choose(ControlModel& controls, const QString& field, const QString& folder, bool bookmark);

// The working folder's bookmark file `fileName` ("scopedfolder.sf" for the "Control
// Center" output folder) comes to name `folder`, replacing it whole (written atomically).
// The working folder is made when missing; when it cannot be, or the write fails, nothing
// is written and nothing else changes.
void keepBookmark(const QString& fileName, const QString& folder);

}  // namespace folderfield

}  // namespace qrvn
