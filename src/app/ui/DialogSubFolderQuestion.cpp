/*
 * Joins the question's message and its explanation, a blank line between them, into one Yes/No
 * dialog text and returns the answer.
 */
#include "app/ui/DialogSubFolderQuestion.h"

#include "mainwindow/ui/DialogService.h"

namespace qrvn {

bool DialogSubFolderQuestion::askSubFolders()
{
    return m_dialogs.question(m_parent, message() + QStringLiteral("\n\n") + explanation(),
                              title());
}

}  // namespace qrvn
