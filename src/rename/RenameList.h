#pragma once

#include <QString>
#include <QStringList>

namespace qrvn {

class ControlModel;
class ListControl;

// The rename list `Listbox3` of the "Filename Changer" page and what fills and edits it:
// the adders (chosen files, a folder one level deep, drops), the typed new names, the CSV
// import and export and the file counter. Main thread only.
//
// A row holds four cells: the name the file was listed under, its new name, its full path
// (a symbolic link's own path, never its target's) and the saved new name that "As Is"
// restores. The adders here could serve the other tool lists' adders later; they keep to
// this list for now.
class RenameList
{
public:
    enum Column { OldName = 0, NewName = 1, FilePath = 2, SavedName = 3 };

    explicit RenameList(ControlModel& controls);

    ListControl& list() const;

    // The new names were changed by hand since a loader, the preview, the case change or
    // the import last set them.
    bool isdirty() const { return m_isdirty; }
    void setIsdirty(bool dirty) { m_isdirty = dirty; }

    // "Load Files": each readable file of `paths`, in their order, whatever its name.
    // The busy wheel "ProgressWheel1" shows while they are added (not for an empty choice).
    void loadfiles2(const QStringList& paths);
    // "Load Folders": each readable file one level deep in `folder`, in name order,
    // names beginning with "." left out; sub-folders are not entered. An empty folder path
    // is a cancelled dialog. The busy wheel shows while the folder is read, also then.
    void loadfolders2(const QString& folder);
    // A drop: each readable item that is not a folder, in drop order. The busy wheel
    // "ProgressWheel1" stands in for the list while they are added; both are back as they
    // were (the list shown, the wheel hidden) when it returns.
    void dropFiles(const QStringList& paths);

    // The user typed `typed` as the new name of `row`: the listed file's extension
    // survives (a missing or different one is put back; one differing only in case stays).
    // A text that changes the cell ticks "Keep the New Filenames As They Are" and marks the
    // list edited; one that leaves it as it was changes nothing, so selecting, copying or
    // moving through the list never switches the names from the pattern to the list.
    void editNewName(int row, const QString& typed);

    // "Load CSV File" once the file is chosen: each row of old and new names whose old name
    // is a file in the CSV's folder becomes a list row. Old names are single names of that
    // folder: one with a path, "." or ".." is refused with a log line. Malformed CSV is
    // reported in the log with its line; rows before it are kept.
    void loadcsv(const QString& csvPath);
    // "Save As CSV File" once the file is chosen: old and new names, one line per row.
    // Written atomically, so a failed export (a full disk too) is reported and leaves an
    // old file as it was. Returns the message to show.
    QString savecsv(const QString& csvPath) const;
    // `loadcsv1` and `savecsv1`: an earlier form of the two CSV commands, left empty: they
    // read and write no file and leave the list as it is.
    void loadcsv1() const {}
    void savecsv1() const {}

    // The counter label `totalCount`.
    void docount();
    // n + " Files added to the list" (or " File ...") in front of the page's log.
    void addStatusLine(int added);
    // Puts lines in front of the page's log `statustext2`, the last one first.
    void log(const QStringList& lines);

private:
    bool addFile(const QString& path, bool skipDotNames);

    ControlModel& m_controls;
    bool m_isdirty = false;
};

}  // namespace qrvn
