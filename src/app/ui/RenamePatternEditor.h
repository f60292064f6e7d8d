#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace qrvn {

class MainWindow;
class RenameController;

// The pattern editor of the "Filename Changer" page on the window's widgets: the token
// and clear buttons of "filenameformat", "dateformat" and "dateformat2", the key filter
// of "startno", and the caret timers that keep each field's caret out of its tokens.
// The text rules are patternediting's; this class only reads and sets the widgets.
//
// The three timers fire every 10 ms from construction on, except while a renaming run of
// `renamer` lasts (from its runStarted to its runEnded). Made once per window, on the main
// thread, after the window's widgets; the window and `renamer` outlive it.
class RenamePatternEditor : public QObject
{
    Q_OBJECT
public:
    RenamePatternEditor(MainWindow& window, RenameController& renamer, QObject* parent = nullptr);

    // A button of the window was pressed: a token button writes its token over the
    // field's selection (or at its caret) and leaves the caret after it; a clear button
    // empties its field. Other buttons are not this editor's.
    void buttonPressed(const QString& name);
    // The key filter of "startno": true when the typed `key` is swallowed.
    static bool startno_KeyDown(const QString& key);

    // One tick of each caret timer: its field's caret moved by the caret rule.
    void filenametimer_Action();
    void datetimer_Action();
    void datetimer2_Action();
    QTimer& filenametimer() { return m_filenametimer; }
    QTimer& datetimer() { return m_datetimer; }
    QTimer& datetimer2() { return m_datetimer2; }

protected:
    // Key presses in "startno".
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyCaretRule(QTimer& timer, const QString& field);

    MainWindow& m_window;
    QTimer m_filenametimer;
    QTimer m_datetimer;
    QTimer m_datetimer2;
};

}  // namespace qrvn
