/*
 * Builds the menus in the constructor and then wires their items in one loop that dispatches on
 * the objectName. "FileQuit" asks to quit, names starting with "Edit" act on the focused text
 * widget, and the rest are reported by name. Object names are therefore the dispatch keys:
 * renaming one changes where its command goes.
 */
#include "app/ui/MainMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <type_traits>

namespace qrvn {

namespace {

using namespace Qt::StringLiterals;

// What an Edit command does to each kind of text widget.
template <class Edit> void applyEdit(Edit* edit, const QString& name)
{
    if (name == u"EditUndo")
        edit->undo();
    else if (name == u"EditCut")
        edit->cut();
    else if (name == u"EditCopy")
        edit->copy();
    else if (name == u"EditPaste")
        edit->paste();
    else if (name == u"EditSelectAll")
        edit->selectAll();
    else if (name == u"EditClear") {
        // QLineEdit has del(), which the text areas lack, so `if constexpr` is needed for the
        // template to compile for each type. For the text areas textCursor() returns a copy, but
        // removing its selection changes the document itself.
        if constexpr (std::is_same_v<Edit, QLineEdit>)
            edit->del();
        else
            edit->textCursor().removeSelectedText();
    }
}

}  // namespace

MainMenuBar::MainMenuBar(QWidget* parent) : QMenuBar(parent)
{
    setObjectName(u"MainMenuBar"_s);
    QMenu* file = addNamedMenu(u"FileMenu"_s, u"&File"_s);
    addItem(file, u"FileLoadSettingsProfile"_s, u"Load Settings Profile"_s);
    addItem(file, u"FileSaveSettingsProfile"_s, u"Save Settings Profile"_s);
    QAction* quit = addItem(file, u"FileQuit"_s, u"&Quit"_s, QKeySequence::Quit);
    // On macOS Qt uses the role to move the item into the application menu; the About item below
    // gets its role for the same reason.
    quit->setMenuRole(QAction::QuitRole);

    QMenu* edit = addNamedMenu(u"EditMenu"_s, u"&Edit"_s);
    addItem(edit, u"EditUndo"_s, u"&Undo"_s, QKeySequence::Undo);
    addSeparator(edit, u"EditSeparator1"_s);
    addItem(edit, u"EditCut"_s, u"Cu&t"_s, QKeySequence::Cut);
    addItem(edit, u"EditCopy"_s, u"&Copy"_s, QKeySequence::Copy);
    addItem(edit, u"EditPaste"_s, u"&Paste"_s, QKeySequence::Paste);
    addItem(edit, u"EditClear"_s, u"&Delete"_s);
    addSeparator(edit, u"EditSeparator2"_s);
    addItem(edit, u"EditSelectAll"_s, u"Select &All"_s, QKeySequence::SelectAll);

    // The standard commands of a main window.
    QMenu* window = addNamedMenu(u"WindowMenu"_s, u"Window"_s);
    // Qt::CTRL stands for the Command key on macOS.
    addItem(window, u"WindowMinimize"_s, u"Minimize"_s, QKeySequence(Qt::CTRL | Qt::Key_M));
    addItem(window, u"WindowZoom"_s, u"Zoom"_s);

    QMenu* help = addNamedMenu(u"HelpMenu"_s, u"Help"_s);
    // The name starts with "File" although the item sits in the Help menu. Receivers get the name
    // alone, so the menu it is in does not matter to them.
    addItem(help, u"FileAbout"_s, u"About Quorvane"_s)->setMenuRole(QAction::AboutRole);
    addItem(help, u"HelpQuorvaneHelp"_s, u"Quorvane Help"_s);
    addSeparator(help, u"UntitledSeparator"_s);
    addItem(help, u"Checkforupdatesitem"_s, u"Check for Updates"_s);

    // Runs after the last item is added, because commands() lists what the menus hold at this
    // moment. An item added later would not be connected.
    for (QAction* action : commands()) {
        const QString name = action->objectName();
        connect(action, &QAction::triggered, this, [this, name] {
            if (name == u"FileQuit")
                Q_EMIT quitRequested();
            else if (name.startsWith(u"Edit"))
                editFocused(name);
            else
                Q_EMIT commandTriggered(name);
        });
    }
}

QMenu* MainMenuBar::addNamedMenu(const QString& name, const QString& caption)
{
    QMenu* menu = addMenu(caption);
    menu->setObjectName(name);
    return menu;
}

QAction* MainMenuBar::addItem(QMenu* menu, const QString& name, const QString& caption,
                              const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

void MainMenuBar::addSeparator(QMenu* menu, const QString& name)
{
    menu->addSeparator()->setObjectName(name);
}

QAction* MainMenuBar::command(const QString& name) const
{
    // The comparison is case-sensitive: "EditCopy" finds its item, "editcopy" gives nullptr.
    for (QAction* action : commands()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

QList<QAction*> MainMenuBar::commands() const
{
    QList<QAction*> out;
    // Reads one level only. An entry that opens a submenu would be listed itself, but not the
    // entries inside it.
    for (QAction* top : actions()) {
        if (QMenu* menu = top->menu()) {
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator())
                    out << action;
            }
        }
    }
    return out;
}

void MainMenuBar::editFocused(const QString& name)
{
    // Null when no widget of the program has the focus; the casts then give null too and the
    // command does nothing.
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        applyEdit(line, name);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        // QPlainTextEdit does not derive from QTextEdit, so each needs its own cast.
        applyEdit(plain, name);
    } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
        applyEdit(rich, name);
    }
}

}  // namespace qrvn
