// The pattern editor in the real window (offscreen): the token buttons at the caret, the
// caret timers that keep the caret out of tokens and rest during a renaming run, the start
// number's key filter, and the merged file name rewritten when its field loses the focus.
#include "app/ui/RenamePatternEditor.h"

#include "app/ui/AppShell.h"
#include "app/ui/ToolPages.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ui/MainWindow.h"
#include "mainwindow/ui/ScriptedDialogs.h"
#include "platform/system/VersionFetcher.h"
#include "rename/PatternEditing.h"
#include "rename/RenameController.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;

// Runs the pattern editor in a real offscreen window and compares the fields, their carets and the
// model behind them. The fixture builds controls, window, shell and tool pages, finds the editor
// among the pages' children and opens the shell with a fetcher that returns an empty reply, so no
// network is needed. Texts are set through the model while keys and clicks go to the widgets,
// which exercises both directions of the link. Timers move the carets whenever events run, so a
// test that places a caret has to stop them or wait for them.
class NoUpdates : public platform::VersionFetcher
{
public:
    platform::FetchReply fetch(const QUrl&) override { return {}; }
};

class PatternEditor : public ::testing::Test
{
protected:
    // The objects are built in the order the members are declared, and each is given references to
    // earlier ones, so that order has to be kept. findChild() gives null if there is no such
    // editor, which is why the tests using m_editor assert it first.
    PatternEditor()
        : m_controls(ControlModel::createMainWindow()),
          m_window(std::make_unique<MainWindow>(*m_controls, m_dialogs)),
          m_shell(std::make_unique<AppShell>(*m_window, m_dialogs, m_fetcher)),
          m_pages(std::make_unique<ToolPages>(*m_window, *m_shell, m_dialogs)),
          m_editor(m_pages->findChild<RenamePatternEditor*>())
    {
        m_window->setExitHandler([](int) {});
        m_shell->opening(false);
        QApplication::processEvents();
    }

    // Null for a widget of another class; the start number, a QLineEdit, is therefore looked up
    // separately.
    QPlainTextEdit* area(const QString& name) const
    {
        return qobject_cast<QPlainTextEdit*>(m_window->widget(name));
    }
    static qsizetype caret(QPlainTextEdit* field) { return field->textCursor().position(); }
    // Leaves the caret at `to`, which may lie before `from`; equal values place the caret without
    // selecting. textCursor() returns a copy, so nothing changes in the field until
    // setTextCursor() hands it back.
    static void select(QPlainTextEdit* field, int from, int to)
    {
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        field->setTextCursor(cursor);
    }

    std::unique_ptr<ControlModel> m_controls;
    ScriptedDialogs m_dialogs;
    NoUpdates m_fetcher;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<AppShell> m_shell;
    std::unique_ptr<ToolPages> m_pages;
    // Belongs to m_pages as one of its children, so it is not deleted here and is valid only as
    // long as the pages are.
    RenamePatternEditor* m_editor;
};

// Takes its cases from tokenButtons() itself, so a button added to that table is covered without a
// change here.
TEST_F(PatternEditor, EveryButtonWritesItsTokenAtTheCaretOfItsField)
{
    ASSERT_NE(m_editor, nullptr);
    // The caret timers would move the caret between the steps; the rule has its own test.
    for (QTimer* t : {&m_editor->filenametimer(), &m_editor->datetimer(), &m_editor->datetimer2()})
        t->stop();
    for (const patternediting::TokenButton& b : patternediting::tokenButtons()) {
        SCOPED_TRACE(b.button.toStdString());
        auto* button = qobject_cast<QPushButton*>(m_window->widget(b.button));
        QPlainTextEdit* field = area(b.field);
        ASSERT_NE(button, nullptr);
        ASSERT_NE(field, nullptr);
        m_controls->text(b.field).setText(u"ab"_s);
        // The caret stands between the two letters. For a token of 7 characters such as {Date1}
        // the field has to read a{Date1}b, with the caret at 1 + 7 = 8, right behind the token.
        select(field, 1, 1);
        button->click();
        // A button without a token empties its field instead of inserting.
        if (b.token.isEmpty()) {
            EXPECT_EQ(m_controls->text(b.field).text(), QString());
        } else {
            EXPECT_EQ(m_controls->text(b.field).text(), u'a' + b.token + u'b');
            EXPECT_EQ(caret(field), 1 + b.token.size());
        }
    }
    // A selection is replaced.
    QPlainTextEdit* pattern = area(u"filenameformat"_s);
    m_controls->text(u"filenameformat"_s).setText(u"x abc y"_s);
    // Selects "abc", positions 2 to 5, from right to left, so the caret stands before the anchor.
    // The 7 characters of {Date1} then start at 2, which puts the caret at 9.
    select(pattern, 5, 2);
    qobject_cast<QPushButton*>(m_window->widget(u"fndatebtn"_s))->click();
    EXPECT_EQ(m_controls->text(u"filenameformat"_s).text(), u"x {Date1} y"_s);
    EXPECT_EQ(caret(pattern), 9);
}

// The first half lets the timers run in the event loop and watches the carets. The second half
// starts a renaming run and looks at the timers at its start, right after the call and at its end.
TEST_F(PatternEditor, TheCaretTimersMoveTheCaretOutOfATokenAndRestDuringARun)
{
    ASSERT_NE(m_editor, nullptr);
    const QList<QTimer*> timers{&m_editor->filenametimer(), &m_editor->datetimer(),
                                &m_editor->datetimer2()};
    for (QTimer* t : timers) {
        EXPECT_TRUE(t->isActive());
        EXPECT_EQ(t->interval(), 10);
    }
    const struct
    {
        QString field;
        QTimer* timer;
    } fields[] = {{u"filenameformat"_s, timers[0]},
                  {u"dateformat"_s, timers[1]},
                  {u"dateformat2"_s, timers[2]}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field.toStdString());
        QPlainTextEdit* field = area(f.field);
        ASSERT_NE(field, nullptr);
        // The first token reaches from 0 to 7 and the hyphen from 7 to 8. A caret at 2 is inside
        // the token and has to come out at its end, 7, while 8 is the place in front of the second
        // token.
        m_controls->text(f.field).setText(u"{Date1}-{Filename}"_s);
        select(field, 2, 2);
        EXPECT_TRUE(test::waitUntil([&] { return caret(field) == 7; }));
        // In front of a whole token it may stay: two ticks later it is still there.
        select(field, 8, 8);
        // Timeouts are counted rather than time, so the caret is known to have been looked at
        // after it was placed, however slow the machine is.
        int ticks = 0;
        const auto counting = QObject::connect(f.timer, &QTimer::timeout, [&ticks] { ++ticks; });
        ASSERT_TRUE(test::waitUntil([&] { return ticks >= 2; }));
        // The lambda refers to `ticks`, which ends with this pass of the loop while the timer goes
        // on.
        QObject::disconnect(counting);
        EXPECT_EQ(caret(field), 8);
    }

    test::TempDir dir;
    const QString file = test::writeFile(dir.file(u"old.txt"_s), "x");
    RenameController& renamer = m_pages->renamer();
    renamer.renameList().dropFiles({file});
    m_controls->text(u"filenameformat"_s).setText(u"new_{Filename}"_s);
    // Filled in by the signal below. It has to be recorded at that moment, as a check after the
    // call could not tell whether the timers were stopped before or after the run began.
    bool sawStopped = false;
    QObject::connect(&renamer, &RenameController::runStarted, m_window.get(), [&] {
        sawStopped =
            std::none_of(timers.begin(), timers.end(), [](QTimer* t) { return t->isActive(); });
    });
    renamer.processnamechange();
    EXPECT_TRUE(sawStopped);
    EXPECT_TRUE(
        std::none_of(timers.begin(), timers.end(), [](QTimer* t) { return t->isActive(); }));
    // The run goes on after processnamechange() has returned and needs the event loop to finish.
    // The checks above see it under way, those below see it ended.
    ASSERT_TRUE(test::waitUntil([&] { return !renamer.runActive(); }));
    EXPECT_TRUE(std::all_of(timers.begin(), timers.end(), [](QTimer* t) { return t->isActive(); }));
    EXPECT_TRUE(QFileInfo::exists(dir.file(u"new_old.txt"_s)));
}

// Each key acts on the text and caret left by the one before, starting from "12" with the caret at
// the end. The digit's "127" is what backspace turns back into "12", so the cases cannot be
// reordered.
TEST_F(PatternEditor, TheStartNumberTakesDigitsAndTheEditingKeysOnly)
{
    auto* startno = qobject_cast<QLineEdit*>(m_window->widget(u"startno"_s));
    ASSERT_NE(startno, nullptr);
    m_controls->text(u"startno"_s).setText(u"12"_s);
    startno->setCursorPosition(2);
    // Forward delete is pressed with the caret at 1 in "12", where a key that was taken would
    // leave "1". The unchanged "12" shows that it is refused here, unlike in the offset fields of
    // the preferences.
    const struct
    {
        const char* name;
        Qt::Key key;
        QString text;
        int cursor;
    } cases[] = {
        {"a letter", Qt::Key_A, u"12"_s, 2},
        {"a minus sign", Qt::Key_Minus, u"12"_s, 2},
        {"a decimal point", Qt::Key_Period, u"12"_s, 2},
        {"a digit", Qt::Key_7, u"127"_s, 3},
        {"backspace", Qt::Key_Backspace, u"12"_s, 2},
        {"left arrow", Qt::Key_Left, u"12"_s, 1},
        {"forward delete", Qt::Key_Delete, u"12"_s, 1},
        {"up arrow", Qt::Key_Up, u"12"_s, 1},
        {"right arrow", Qt::Key_Right, u"12"_s, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(startno, c.key);
        EXPECT_EQ(m_controls->text(u"startno"_s).text(), c.text);
        // The arrow keys leave the text alone, so only the caret tells whether they were taken.
        EXPECT_EQ(startno->cursorPosition(), c.cursor);
    }
}

TEST_F(PatternEditor, TheMergedFileNameBecomesAPdfNameWhenItsFieldLosesTheFocus)
{
    // The page has to be in front, since a widget on a hidden page does not get the keyboard
    // focus.
    m_window->selectPage(6);
    QWidget* name = m_window->widget(u"mergefilename"_s);
    QWidget* other = m_window->widget(u"mergesavein"_s);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(other, nullptr);
    m_window->activateWindow();
    name->setFocus();
    // Activation and focus may need some event turns. Keys typed earlier would reach the field
    // without it having a focus to lose later.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == name; }));
    QTest::keyClicks(name, u"report"_s);
    EXPECT_EQ(m_controls->text(u"mergefilename"_s).text(), u"report"_s)
        << "typing alone leaves the name as it is";
    other->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == other; }));
    // Moving to another field is enough: "report" gets its ending with no button pressed.
    EXPECT_EQ(m_controls->text(u"mergefilename"_s).text(), u"report.pdf"_s);
}

}  // namespace
}  // namespace qrvn
