#pragma once

#include "inputlist/PasswordPrompt.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace qrvn {

// Every message box, prompt and file dialog of the window goes through one of these, so
// the window shows real dialogs and tests and the UI driver answer them. Texts are shown
// as plain text, never as rich text (they carry file names). Main thread only; every call
// returns once answered.
class DialogService
{
public:
    virtual ~DialogService() = default;

    // A notice with an "OK" button.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // A question with the default button "Yes" and the cancel button "No"; true for "Yes".
    // Titled `title`, or the application's name when it is empty.
    virtual bool question(QWidget* parent, const QString& text, const QString& title = {}) = 0;
    // A line of text, masked when `secret`; nullopt when cancelled.
    virtual std::optional<QString> prompt(QWidget* parent, const QString& title,
                                          const QString& label, bool secret) = 0;
    // Files to open (none when cancelled); `filter` as QFileDialog takes it. The dialog
    // opens in `startFolder`, or where the platform's dialog opens by itself when "".
    // `accept` labels the confirming button ("" for the platform's own).
    virtual QStringList openFiles(QWidget* parent, const QString& title, const QString& filter,
                                  const QString& startFolder = QString(),
                                  const QString& accept = QString()) = 0;
    // A file to write ("" when cancelled); `filter` as QFileDialog takes it, `suggested` the
    // name (or path) the dialog starts with ("" for none).
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                             const QString& suggested) = 0;
    // A folder ("" when cancelled), chosen from `startFolder` as openFiles does.
    virtual QString folder(QWidget* parent, const QString& title,
                           const QString& startFolder = QString()) = 0;
    // The unlock-password prompt of a locked PDF (masked entry).
    virtual PasswordAnswer unlockPassword(QWidget* parent, const PasswordRequest& request) = 0;
    // As the menu below, with the items whose `enabled` entry is false shown greyed out and
    // never chosen; an item without an entry is enabled.
    virtual std::optional<QString> choose(QWidget* parent, const QStringList& items,
                                          const QList<bool>& enabled) = 0;
    // A pop-up menu of `items` at the mouse pointer ("-" a separator); nullopt when closed
    // without a choice.
    virtual std::optional<QString> choose(QWidget* parent, const QStringList& items) = 0;
    // One existing file to open ("" when cancelled); `title` also labels the confirming
    // button, `filter` as QFileDialog takes it; it starts in `startFolder` as openFiles does.
    virtual QString openFile(QWidget* parent, const QString& title, const QString& filter,
                             const QString& startFolder = QString()) = 0;
    // A colour picked in the colour panel, which starts at `initial` and offers an alpha
    // channel; nullopt when cancelled.
    virtual std::optional<QColor> colour(QWidget* parent, const QString& title,
                                         const QColor& initial) = 0;
};

}  // namespace qrvn
