#pragma once

#include "inputlist/PasswordPrompt.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qrvn {

// "Please Enter Unlock Password": the modal prompt for the unlock password of a locked PDF
// being added to a list. The message names the file in bold red, escaped, so a name shows
// as written, never as markup. The password is typed masked; "OK" or Return in the field
// answer with it, "Cancel" answers cancelled with no password; Escape, the keypad's Enter
// and the title bar do not close it. The field is emptied as the answer is taken, and each
// prompt is a fresh dialog, so a password never outlives its answer here. Main thread.
class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    PasswordDialog(const PasswordRequest& request, QWidget* parent = nullptr);

    // Shows the prompt modally and returns its answer.
    PasswordAnswer ask();

    QLineEdit* passwordField() const { return m_password; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* messageLabel() const { return m_message; }

public Q_SLOTS:
    // Closing is the buttons' and Return's alone.
    void reject() override {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void answer(bool cancelled);

    QLabel* m_message;
    QLineEdit* m_password;
    QPushButton* m_cancel;
    QPushButton* m_ok;
    PasswordAnswer m_answer;
    bool m_answered = false;
};

}  // namespace qrvn
