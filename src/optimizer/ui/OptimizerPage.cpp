/*
 * Connects the optimizer's list, controller and window controls. The constructor builds the list
 * and controller first, then the binding that feeds the list and shows its menu, and finally the
 * signals for finished rows and double-clicks. The menu's callbacks look up the selected row each
 * time they run, so they follow a list that changes. Previews of results go by the source's file
 * name in the current save-in folder.
 */
#include "optimizer/ui/OptimizerPage.h"

#include "app/ui/AppShell.h"
#include "app/ui/WindowPasswordPrompt.h"
#include "inputlist/ToolList.h"
#include "inputlist/ui/ToolListBinding.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ui/MainWindow.h"
#include "optimizer/OptimizerController.h"
#include "optimizer/OptimizerList.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>

namespace qrvn {

namespace {

namespace cn = controlname;
using namespace Qt::StringLiterals;

// The file of `source`'s name in the optimizer's save-in folder ("" while the folder is blank).
QString compressedCopy(const ControlModel& controls, const QString& source)
{
    const QString folder = controls.text(cn::savein1).text().trimmed();
    // A blank folder would make QDir mean the current directory, and a blank source would yield
    // the folder itself, so both give no path.
    if (folder.isEmpty() || source.trimmed().isEmpty())
        return QString();
    return QDir(folder).filePath(QFileInfo(source).fileName());
}

}  // namespace

OptimizerPage::OptimizerPage(const PageWindow& window, QObject* parent)
    : QObject(parent), m_window(window),
      m_list(std::make_unique<ToolList>(window.window.controls(),
                                        optimizerListLayout(window.window.controls()),
                                        window.shell.passwordPrompt())),
      m_controller(std::make_unique<OptimizerController>(window.window.controls()))
{
    // Built in the body because menu() needs m_window and the binding needs *m_list. As the last
    // member declared, it is destroyed first, before the list it refers to.
    m_binding = std::make_unique<ToolListBinding>(window, StartAction::Optimizer, *m_list, menu());
    plugPageJob(window.shell, StartAction::Optimizer, *m_controller,
                [this] { m_controller->dostart(); });
    window.styleSelection(cn::Listbox2, 15);
    bindFolderFields(
        window, this,
        {{cn::savein1, cn::selectfolderbtm, u"Select Where You Want to Save the Resized PDFs In"_s,
          false, true, false}});
    auto* view = qobject_cast<QAbstractItemView*>(window.window.widget(cn::Listbox2));
    // Without an item view only the two connections below are skipped; the list, the job and the
    // folder field are already set up.
    if (!view)
        return;
    // A finished row is shown selected, wherever it stands in the list by then.
    connect(m_controller.get(), &OptimizerController::rowShown, view, rowSelector(view));
    // A double-click previews the selected row's source.
    connect(view, &QAbstractItemView::doubleClicked, this, [this] {
        const int row = m_window.selectedRow(cn::Listbox2);
        if (row >= 0)
            m_window.shell.openFile(m_list->pathAt(row));
    });
}

// Defined here, where the list, controller and binding are complete types; the header only
// forward-declares them, and unique_ptr cannot delete an incomplete type.
OptimizerPage::~OptimizerPage() = default;

bool OptimizerPage::adding() const
{
    return m_binding->adding();
}

// Four parts: the row selector, the captions, the action for a chosen caption and the test of
// whether a caption is enabled. The last two match on caption text, so a renamed caption must be
// changed in each place it appears.
listmenu::Menu OptimizerPage::menu()
{
    return {rowSelector(qobject_cast<QAbstractItemView*>(m_window.window.widget(cn::Listbox2))),
            [] {
                return QStringList{u"Delete from List"_s, u"-"_s, u"Preview Original PDF"_s,
                                   u"Preview Compressed PDF"_s};
            },
            [this](const QString& item) {
                const int row = m_window.selectedRow(cn::Listbox2);
                if (row < 0)
                    return;
                const QString source = m_list->pathAt(row);
                if (sameItem(item, u"Delete from List"_s)) {
                    m_list->removeRow(row);
                    // The shown count is refreshed by hand after the removal.
                    m_window.updateCount();
                } else if (sameItem(item, u"Preview Original PDF"_s)) {
                    m_window.shell.openFile(source);
                } else if (sameItem(item, u"Preview Compressed PDF"_s)) {
                    const QString copy = compressedCopy(m_window.window.controls(), source);
                    if (!copy.isEmpty())
                        m_window.shell.openFile(copy);
                }
            },
            [this](const QString& item) {
                const int row = m_window.selectedRow(cn::Listbox2);
                if (row < 0)
                    return false;
                // Deleting and previewing the original need only a selected row; the compressed
                // preview also needs its file.
                if (!sameItem(item, u"Preview Compressed PDF"_s))
                    return true;
                // Offered once the job has written a file of the source's name there.
                const QString copy =
                    compressedCopy(m_window.window.controls(), m_list->pathAt(row));
                // The disk is asked each time the test runs, so the item follows a changed folder
                // or a deleted result.
                return !copy.isEmpty() && QFileInfo(copy).isFile();
            }};
}

}  // namespace qrvn
