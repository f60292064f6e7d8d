/*
 * Builds the wording shown when a locked PDF needs its password, once plain and once as rich text.
 */
#include "inputlist/PasswordPrompt.h"

namespace qrvn {

QString PasswordRequest::message() const
{
    return fileName +
           QStringLiteral(
               " is encrypted. Please Enter It's Unlock Password to include this file to the list");
}

QString PasswordRequest::richMessage() const
{
    // Cutting the name off message() keeps the sentence in one place, so both forms stay the same.
    const QString rest = message().mid(fileName.size());
    return QStringLiteral("<span style=\"font-family:'Lucida Grande'; font-weight:bold; "
                          "font-size:14pt; color:#ff0000\">") +
           fileName.toHtmlEscaped() + QStringLiteral("</span>") + rest.toHtmlEscaped();
}

}  // namespace qrvn
