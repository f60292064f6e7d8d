/*
 * Turns button presses, typed keys and timer ticks into edits of the page's pattern fields. A
 * press or a tick reads a field's text and selection, leaves the decision to patternediting, and
 * writes the text or the caret back; keys of "startno" come in through an event filter and are
 * swallowed or passed on. Ticks and presses arrive through the same thread's event loop, so they
 * take turns on the widgets.
 */
#include "app/ui/RenamePatternEditor.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ui/MainWindow.h"
#include "rename/PatternEditing.h"
#include "rename/RenameController.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

namespace qrvn {

namespace {

namespace cn = controlname;

// The text of a typed key as the start number's filter reads it: control keys as their
// classic character codes; a null text for what is no typed key (a modifier alone, Tab
// moving the focus, a shortcut such as paste, whose text is not filtered).
QString typedKey(const QKeyEvent& key)
{
    // Tested before the key itself, so Ctrl+Left counts as a shortcut and not as code 28. Shift
    // does not leave here: Shift+Home still gives code 1.
    if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return QString();
    // Makes one character of that code, not its digits: code(13) is a carriage return, not "13".
    const auto code = [](int c) { return QString(QChar(c)); };
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QString();
    case Qt::Key_Home:
        return code(1);
    case Qt::Key_Enter:
        return code(3);
    case Qt::Key_End:
        return code(4);
    case Qt::Key_Backspace:
        return code(8);
    case Qt::Key_PageUp:
        return code(11);
    case Qt::Key_PageDown:
        return code(12);
    case Qt::Key_Return:
        return code(13);
    case Qt::Key_Escape:
        return code(27);
    case Qt::Key_Left:
        return code(28);
    case Qt::Key_Right:
        return code(29);
    case Qt::Key_Up:
        return code(30);
    case Qt::Key_Down:
        return code(31);
    case Qt::Key_Delete:
        return code(127);
    // Printable keys bring their own text, such as "7". An empty text is turned into a null one
    // because eventFilter tests isNull(), which an empty but non-null QString would pass.
    default:
        return key.text().isEmpty() ? QString() : key.text();
    }
}

}  // namespace

RenamePatternEditor::RenamePatternEditor(MainWindow& window, RenameController& renamer,
                                         QObject* parent)
    : QObject(parent), m_window(window)
{
    const struct
    {
        QTimer* timer;
        void (RenamePatternEditor::*action)();
    } timers[] = {
        {&m_filenametimer, &RenamePatternEditor::filenametimer_Action},
        {&m_datetimer, &RenamePatternEditor::datetimer_Action},
        {&m_datetimer2, &RenamePatternEditor::datetimer2_Action},
    };
    for (const auto& t : timers) {
        t.timer->setInterval(10);
        connect(t.timer, &QTimer::timeout, this, t.action);
        t.timer->start();
    }
    // The caret is left alone while the files are being renamed.
    connect(&renamer, &RenameController::runStarted, this, [this] {
        m_datetimer.stop();
        m_datetimer2.stop();
        m_filenametimer.stop();
    });
    connect(&renamer, &RenameController::runEnded, this, [this] {
        m_datetimer.start();
        m_datetimer2.start();
        m_filenametimer.start();
    });
    connect(&window, &MainWindow::buttonPressed, this, &RenamePatternEditor::buttonPressed);
    // The filter is installed once, so the widget must exist by now; without it the keys of
    // "startno" go unfiltered.
    if (QWidget* startno = window.widget(cn::startno))
        startno->installEventFilter(this);
}

void RenamePatternEditor::buttonPressed(const QString& name)
{
    const patternediting::TokenButton* button = patternediting::tokenButton(name);
    if (!button)
        return;
    TextControl& field = m_window.controls().text(button->field);
    auto* area = qobject_cast<QPlainTextEdit*>(m_window.widget(button->field));
    // Without its widget the field's caret stands at its end.
    const QTextCursor cursor = area ? area->textCursor() : QTextCursor();
    // With nothing selected, start and end are both the caret, so the edit is an insertion.
    // Without the widget and with the text "ab", both are 2 and the token is appended.
    const qsizetype start = area ? cursor.selectionStart() : field.text().size();
    const qsizetype end = area ? cursor.selectionEnd() : start;
    const patternediting::Edit edit = patternediting::press(*button, field.text(), start, end);
    field.setText(edit.text);
    if (area) {
        // edit.caret counts in the new text, so the caret is set only after setText. Setting a
        // position without a move mode also drops the selection.
        QTextCursor after = area->textCursor();
        after.setPosition(int(edit.caret));
        area->setTextCursor(after);
    }
}

bool RenamePatternEditor::startno_KeyDown(const QString& key)
{
    return patternediting::swallowsStartNoKey(key);
}

void RenamePatternEditor::filenametimer_Action()
{
    applyCaretRule(m_filenametimer, cn::filenameformat);
}

void RenamePatternEditor::datetimer_Action()
{
    applyCaretRule(m_datetimer, cn::dateformat);
}

void RenamePatternEditor::datetimer2_Action()
{
    applyCaretRule(m_datetimer2, cn::dateformat2);
}

void RenamePatternEditor::applyCaretRule(QTimer& timer, const QString& field)
{
    auto* area = qobject_cast<QPlainTextEdit*>(m_window.widget(field));
    if (!area)
        return;
    // A tick method can also be called directly while a run has the timers stopped; remembering
    // the state keeps such a call from starting the timer again.
    const bool running = timer.isActive();
    timer.stop();
    QTextCursor cursor = area->textCursor();
    // For a selection the lower end is what the rule sees: one from 3 to 8 is judged by 3 alone.
    const qsizetype caret = cursor.selectionStart();
    const qsizetype ruled = patternediting::ruledCaret(area->toPlainText(), caret);
    // A caret that may stay keeps any selection drawn from it.
    if (ruled != caret) {
        // This moves the anchor too, so a selection collapses to the ruled position.
        cursor.setPosition(int(ruled));
        area->setTextCursor(cursor);
    }
    if (running)
        timer.start();
}

bool RenamePatternEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == m_window.widget(cn::startno)) {
        const QString key = typedKey(*static_cast<QKeyEvent*>(event));
        // A null key is not offered to the filter and goes on to the widget. Returning true ends
        // the event here, so the field never receives a swallowed key.
        if (!key.isNull() && startno_KeyDown(key))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qrvn
