#pragma once

#include <QString>

namespace qrvn {

// The folder import's question whether to take the files of every sub-folder too: the
// window asks it in a message box titled "Load All Sub Folders"; tests and the headless
// driver answer it from what they were given. Asked on the main thread, modally.
class SubFolderQuestion
{
public:
    virtual ~SubFolderQuestion() = default;
    // True for "Yes".
    virtual bool askSubFolders() = 0;

    static QString title() { return QStringLiteral("Load All Sub Folders"); }
    static QString message()
    {
        return QStringLiteral("Do You Want to Load All Supported Documents in All Sub Folders?");
    }
    static QString explanation()
    {
        return QStringLiteral("By selecting 'Yes', All Supported PDF and TIFF from the Sub "
                              "Folders would be included in the list.");
    }
};

}  // namespace qrvn
