#pragma once

#include <QString>

namespace qrvn {

// What the unlock-password prompt is asked for one locked PDF.
struct PasswordRequest
{
    QString filePath;
    QString fileName;
    // The prompt's text: the name, then " is encrypted. Please Enter It's Unlock Password
    // to include this file to the list".
    QString message() const;
    // The same as rich text for a label: the name alone in "Lucida Grande Bold" at 14
    // points in pure red. The name is escaped, so a name such as "<img src=x>.pdf" shows
    // as written and never as markup.
    QString richMessage() const;
};

// The prompt's answer: OK (or Return) with the typed password, or Cancel.
struct PasswordAnswer
{
    bool cancelled = true;
    QString password;  // empty after Cancel
};

// The "Please Enter Unlock Password" exchange of the row adder: asked again after every
// failed try until a password opens the file or the user cancels. The window shows its
// dialog; tests and the headless driver answer from what they were given.
//
// Called on the thread that adds the files, one request at a time, and waits for the
// answer: an implementation that shows a window hands the request to the main thread and
// blocks until the dialog closes. It must answer (Cancel at the latest) when the program
// is ending.
class PasswordPrompt
{
public:
    virtual ~PasswordPrompt() = default;
    virtual PasswordAnswer askpassword(const PasswordRequest& request) = 0;
};

// Stands in for the user while files are read ahead on other threads: every request is
// cancelled and remembered, so the file is asked for again on the adding thread, in order.
class DeferringPrompt : public PasswordPrompt
{
public:
    PasswordAnswer askpassword(const PasswordRequest&) override
    {
        asked = true;
        return {};
    }
    bool asked = false;
};

}  // namespace qrvn
