#pragma once

#include <QMenuBar>

class QAction;

namespace qrvn {

// The window's menu bar: File, Edit, Window and Help, each item a QAction whose objectName
// is the command's name ("FileAbout", "EditCopy", ...). The program's own commands are
// reported through commandTriggered; the Edit commands act on the focused text widget
// (line edit, text area), and Quit asks the window to close (its exit question). Standard
// shortcuts. Main thread.
class MainMenuBar : public QMenuBar
{
    Q_OBJECT
public:
    explicit MainMenuBar(QWidget* parent = nullptr);

    // The item named `name`; nullptr when there is none.
    QAction* command(const QString& name) const;
    // Every item but separators, menu by menu in order.
    QList<QAction*> commands() const;

Q_SIGNALS:
    // One of the program's commands: "FileAbout", "HelpQuorvaneHelp",
    // "FileLoadSettingsProfile", "FileSaveSettingsProfile", "Checkforupdatesitem",
    // "WindowMinimize", "WindowZoom".
    void commandTriggered(const QString& name);
    // "FileQuit".
    void quitRequested();

private:
    QMenu* addNamedMenu(const QString& name, const QString& caption);
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption,
                     const QKeySequence& shortcut = {});
    void addSeparator(QMenu* menu, const QString& name);
    static void editFocused(const QString& name);
};

}  // namespace qrvn
