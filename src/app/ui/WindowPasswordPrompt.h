#pragma once

#include "inputlist/PasswordPrompt.h"

#include <QMutex>
#include <QObject>
#include <QWaitCondition>

class QWidget;

namespace qrvn {

class DialogService;

// The row adder's unlock-password prompt shown as the window's dialog. The adder's worker
// calls askpassword and waits; the request is shown on the main thread (the thread this
// object lives on), and its answer handed back. Called on the main thread it asks at once.
// After shutdown(), and while the program ends, every pending and later request is
// answered Cancel, so the adder never waits on a window that will not come. The typed
// password is never logged and is dropped here as soon as it is handed over.
class WindowPasswordPrompt : public QObject, public PasswordPrompt
{
    Q_OBJECT
public:
    // `dialogs` and `parent` outlive this object.
    WindowPasswordPrompt(DialogService& dialogs, QWidget* parent);
    ~WindowPasswordPrompt() override;

    // Any thread.
    PasswordAnswer askpassword(const PasswordRequest& request) override;
    // Main thread: answers Cancel from now on.
    void shutdown();

private:
    struct Pending;

    DialogService& m_dialogs;
    QWidget* m_parent;
    QMutex m_lock;
    QWaitCondition m_answered;
    bool m_ending = false;
};

}  // namespace qrvn
