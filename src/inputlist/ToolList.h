#pragma once

#include "inputlist/ToolListAdder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

namespace qrvn {

class ControlModel;
class JobTable;
class ListControl;

// A PDF tool page's list ("bateslist", "mergelist", ...) and how files reach it: the open
// dialog ("Load Files"), the folder dialog ("Load Folders") and a drop, each handing its
// files to the ToolListAdder and putting the number of rows added in front of the page's
// log. The dialogs are the window's: these are called with what the user chose. Main
// thread only; the adder's password prompt is asked on it.
class ToolList
{
public:
    // The row's unlock password, a row value no column shows.
    static constexpr int UnlockPasswordRole = Qt::UserRole + 1;

    struct Layout
    {
        QString list;  // the list control
        QString log;   // the page's status log
        ToolListAdder::Options adder;
        // The cells of a new row, in column order.
        std::function<QStringList(const ToolRow&)> cells;
        // The column that holds the full path.
        int pathColumn = 0;
        // Runs after every addition (the merger's group sizes, the list counter).
        std::function<void()> afterAdding;
    };

    ToolList(ControlModel& controls, Layout layout, PasswordPrompt& prompt);

    // `loadfiles1`, `batesloadfiles`, `mergeloadfiles` once the open dialog gave `paths`:
    // status line n + " PDFs added to the list" for n above 1, n + " PDF added to the
    // list" otherwise. The next dialog starts in the last file's folder. Returns n.
    int loadfiles(const QStringList& paths);
    // `loadfolders1`, `batesloadfolders`, `mergeloadfolders` once the folder chooser gave
    // `folder`: the PDF files directly in it (no sub-folders, no hidden files), with the
    // same status line. Returns n.
    int loadfolders(const QString& folder);
    // A drop, then the drag timer's tick: the dropped files whose names end in ".pdf"
    // (any case). Status line n + " PDFs added to the list" whatever n; none when nothing
    // dropped was a PDF (then -1).
    int dropFiles(const QStringList& paths);

    // "Remove" of the context menu: the row goes; a row outside the list does nothing.
    void removeRow(int row);
    // The full path of a row ("Quick Preview" shows that file); "" outside the list.
    QString pathAt(int row) const;

    // The folder the next file or folder dialog starts in; empty before any was used.
    const QString& thefolder() const { return m_thefolder; }

    ListControl& list() const;

private:
    int add(std::vector<FilePair> pairs);
    void report(const QString& line);

    ControlModel& m_controls;
    const Layout m_layout;
    ToolListAdder m_adder;
    QString m_thefolder;
};

// The job table of the tool list `list`: a row for each of its rows, with the cells of
// `columns` in that order, then the row's unlock password.
JobTable toolJobTable(const ControlModel& controls, const QString& list,
                      std::initializer_list<int> columns);

}  // namespace qrvn
