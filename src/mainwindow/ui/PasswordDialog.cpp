/*
 * Runs one modal prompt and turns a single user action into a PasswordAnswer. ask() blocks in
 * exec() while OK, Cancel and Return in the field all lead to answer(), which stores the result in
 * m_answer and ends the loop through done(); ask() then hands that result out. Other ways of
 * closing are stopped separately: keys in the event filter, dismissal by the empty reject(), and
 * window close requests in closeEvent().
 */
#include "mainwindow/ui/PasswordDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qrvn {

using namespace Qt::StringLiterals;

PasswordDialog::PasswordDialog(const PasswordRequest& request, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_message(new QLabel(this)), m_password(new QLineEdit(this)),
      m_cancel(new QPushButton(u"Cancel"_s, this)), m_ok(new QPushButton(u"OK"_s, this))
{
    setObjectName(u"askpassword"_s);
    setWindowTitle(u"Please Enter Unlock Password"_s);
    setModal(true);
    setFixedSize(542, 164);

    m_message->setObjectName(u"thetext"_s);
    m_message->setGeometry(9, 20, 513, 52);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::RichText);
    m_message->setTextInteractionFlags(Qt::NoTextInteraction);
    m_message->setText(request.richMessage());

    auto* label = new QLabel(u"Password"_s, this);
    label->setObjectName(u"Label1"_s);
    label->setGeometry(9, 84, 100, 20);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);

    m_password->setObjectName(u"thepassword"_s);
    m_password->setGeometry(97, 80, 425, 24);
    m_password->setEchoMode(QLineEdit::Password);
    // The filter sees key presses before the field does, which is how Return can answer although
    // no button is the default.
    m_password->installEventFilter(this);

    m_cancel->setObjectName(u"PushButton1"_s);
    m_cancel->setGeometry(97, 124, 80, 20);
    m_cancel->setFont(bold);
    m_ok->setObjectName(u"PushButton2"_s);
    m_ok->setGeometry(442, 124, 80, 20);
    // Neither button is the default: Return answers only from the password field.
    for (QPushButton* b : {m_cancel, m_ok}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // The buttons were created with Cancel first, so the order is set by hand: field, OK, Cancel.
    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, m_cancel);
    connect(m_ok, &QPushButton::clicked, this, [this] { answer(false); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { answer(true); });
    m_password->setFocus(Qt::OtherFocusReason);
}

PasswordAnswer PasswordDialog::ask()
{
    // The result code of exec() is not needed, because m_answer carries the cancelled flag.
    exec();
    PasswordAnswer out = m_answer;
    m_answer.password.fill(u'\0');
    m_answer.password.clear();
    return out;
}

void PasswordDialog::answer(bool cancelled)
{
    m_answer.cancelled = cancelled;
    m_answer.password = cancelled ? QString() : m_password->text();
    // Must follow the read of text() above, or an accepted answer would be empty.
    m_password->clear();
    // Set before done(), so that closeEvent() accepts a close from here on.
    m_answered = true;
    // reject() does nothing in this class, so Cancel too has to end the dialog through done().
    done(cancelled ? QDialog::Rejected : QDialog::Accepted);
}

bool PasswordDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_password && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Modifiers are not looked at: Shift+Return answers as well.
        if (key->key() == Qt::Key_Return) {
            answer(false);
            return true;
        }
        // The keypad's Enter and Escape stay with the field.
        if (key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PasswordDialog::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the dialog open, and exec() running, until answer() has been
    // called.
    if (m_answered)
        event->accept();
    else
        event->ignore();
}

}  // namespace qrvn
