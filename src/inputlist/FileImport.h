#pragma once

#include "inputlist/JobTable.h"
#include "inputlist/ListAddition.h"
#include "inputlist/RowAdder.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace qrvn {

class ControlModel;
class ConversionList;
class PasswordPrompt;
class SubFolderQuestion;

// How files reach the "Control Center" list: a drop, the open dialog ("Load Files") and
// the folder import ("Load Folders"). Each gathers the files, hands them to the row adder
// on a ListAddition and, once the rows are in, puts one status line with the number of
// rows added in front of "statustext". The dialogs themselves are the window's: these are
// called with what the user chose. Main thread only; one gathering at a time.
class FileImport : public QObject
{
    Q_OBJECT
public:
    FileImport(ControlModel& controls, ConversionList& list, PasswordPrompt& prompt,
               SubFolderQuestion& question, QObject* parent = nullptr);
    ~FileImport() override;

    // A drop (`Listbox1_DropObject`, then the drag timer's tick): the dropped files whose
    // names end in a drop suffix become rows, folders and other files are left out.
    // Status line: n + " Documents and Images added to the list". `baseFolder` is the
    // rows' base folder (the headless driver's files listed through a folder). False when
    // nothing was kept (no line then) or a gathering runs.
    bool dropFiles(const QStringList& paths, const QString& baseFolder = JobTable::NoBaseFolder);
    // `loadfiles`, once the open dialog was confirmed with `paths` (the dialog offers
    // inputfiletypes::openDialogTypes()). The same status line, also for no row; the next
    // dialog starts in the last file's folder. False while a gathering runs.
    bool loadfiles(const QStringList& paths);
    // `loadfolders`, once the folder chooser gave `folder`: asks the sub-folder question,
    // scans the folder (loadrecursive) with the suffixes of the filter caption
    // `loadfoldertype` and adds the hits with `folder` as their base folder. Status line:
    // n + " Document added to the list" for n below 2, n + " Documents added to the list"
    // otherwise. False while a gathering runs.
    bool loadfolders(const QString& folder, const QString& loadfoldertype);

    // Files are being gathered and added.
    bool isloading() const;
    // The folder the next file or folder dialog starts in; empty before any was used (the
    // dialog then starts in the Documents folder).
    const QString& thefolder() const { return m_thefolder; }

    // The folder scan: the files in `folder` (and, with `recursive`, in every sub-folder
    // below it) whose extension, with its ".", is one of `suffixes` (ignoring case).
    // Hidden files and folders (names beginning with ".") and bundle folders (".app",
    // ".bundle") are left out. A link to a folder is followed only into a folder inside
    // `folder` that the scan has not entered yet, so links never lead it out of the tree
    // or round a loop; links to files are taken as files. Any thread.
    static std::vector<FilePair> loadrecursive(const QString& folder, bool recursive,
                                               const QStringList& suffixes);

Q_SIGNALS:
    // A gathering has ended; `statusLine` was put in front of the log.
    void finished(const QString& statusLine);

private:
    bool add(ListAddition::Gather gather, const RowAdder::Options& options, bool folderLine);
    void reportAdded(int n);

    ControlModel& m_controls;
    ConversionList& m_list;
    SubFolderQuestion& m_question;
    ListAddition* m_addition;
    QString m_thefolder;
    bool m_folderLine = false;  // the running gathering is a folder import
};

}  // namespace qrvn
