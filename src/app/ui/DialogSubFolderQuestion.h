#pragma once

#include "inputlist/SubFolderQuestion.h"

class QWidget;

namespace qrvn {

class DialogService;

// The folder import's sub-folder question as the window's Yes/No message box. Main thread.
class DialogSubFolderQuestion : public SubFolderQuestion
{
public:
    // `dialogs` and `parent` outlive this object.
    DialogSubFolderQuestion(DialogService& dialogs, QWidget* parent)
        : m_dialogs(dialogs), m_parent(parent)
    {
    }
    bool askSubFolders() override;

private:
    DialogService& m_dialogs;
    QWidget* m_parent;
};

}  // namespace qrvn
