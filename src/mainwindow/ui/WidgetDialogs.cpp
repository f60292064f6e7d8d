/*
 * Asks the user through modal Qt dialogs and turns each outcome into a plain value for the caller.
 * A cancelled prompt, menu or colour choice gives nullopt, and a cancelled file or folder dialog
 * gives an empty string or list. Text that may hold file names is shown as plain text, and
 * captions for buttons and menu rows pass through WidgetFactory::buttonCaption so that an "&"
 * stays visible.
 */
#include "mainwindow/ui/WidgetDialogs.h"

#include "mainwindow/ui/WidgetFactory.h"

#include "mainwindow/ui/PasswordDialog.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>

namespace qrvn {

namespace {

QString appName()
{
    return QCoreApplication::applicationName();
}

}  // namespace

void WidgetDialogs::message(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Information, appName(), text, QMessageBox::Ok, parent);
    // The default format guesses whether the text is rich, so a file name holding tags could be
    // rendered as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool WidgetDialogs::question(QWidget* parent, const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Question, title.isEmpty() ? appName() : title, text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape or closing the box counts as No, so only an explicit Yes, which Return also gives as
    // the default button, returns true.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> WidgetDialogs::prompt(QWidget* parent, const QString& title,
                                             const QString& label, bool secret)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    // The label may name a file: never read it as rich text.
    for (QLabel* text : dialog.findChildren<QLabel*>())
        text->setTextFormat(Qt::PlainText);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // An accepted empty field gives an empty string, which callers can tell from the nullopt of a
    // cancel.
    return dialog.textValue();
}

QStringList WidgetDialogs::openFiles(QWidget* parent, const QString& title, const QString& filter,
                                     const QString& startFolder, const QString& accept)
{
    QFileDialog dialog(parent, title, startFolder, filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // An empty accept text leaves the dialog's own label on the button.
    if (!accept.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, WidgetFactory::buttonCaption(accept));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString WidgetDialogs::saveFile(QWidget* parent, const QString& title, const QString& filter,
                                const QString& suggested)
{
    // A file name at the end of the suggested path is preselected in the dialog; a cancel gives an
    // empty string.
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

QString WidgetDialogs::folder(QWidget* parent, const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(parent, title, startFolder);
}

PasswordAnswer WidgetDialogs::unlockPassword(QWidget* parent, const PasswordRequest& request)
{
    PasswordDialog dialog(request, parent);
    return dialog.ask();
}

std::optional<QString> WidgetDialogs::choose(QWidget* parent, const QStringList& items,
                                             const QList<bool>& enabled)
{
    QMenu menu(parent);
    for (qsizetype i = 0; i < items.size(); ++i) {
        // A "-" becomes a separator but still uses up its index. For the items "Open", "-",
        // "Close", the enabled flag of "Close" is therefore entry 2, not 1.
        if (items[i] == u"-") {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(WidgetFactory::buttonCaption(items[i]));
        // Items past the end of the enabled list count as enabled, so a short or empty list is
        // allowed.
        action->setEnabled(enabled.value(i, true));
        // The row's caption has its "&" doubled, so the original text travels as data and the
        // caller gets back exactly the string it passed in.
        action->setData(items[i]);
    }
    // The menu gives no action when it is dismissed without a choice.
    const QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen)
        return std::nullopt;
    return chosen->data().toString();
}

QString WidgetDialogs::openFile(QWidget* parent, const QString& title, const QString& filter,
                                const QString& startFolder)
{
    QFileDialog dialog(parent, title, startFolder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The title also serves as the caption of the accept button.
    dialog.setLabelText(QFileDialog::Accept, WidgetFactory::buttonCaption(title));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

std::optional<QColor> WidgetDialogs::colour(QWidget* parent, const QString& title,
                                            const QColor& initial)
{
    QColorDialog dialog(initial, parent);
    dialog.setWindowTitle(title);
    dialog.setOption(QColorDialog::ShowAlphaChannel);
    // The panel's own size; the dialog grows to what its controls need.
    dialog.resize(230, 415);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedColor();
}

std::optional<QString> WidgetDialogs::choose(QWidget* parent, const QStringList& items)
{
    // With an empty list every lookup falls back to true, so all rows can be chosen.
    return choose(parent, items, {});
}

}  // namespace qrvn
