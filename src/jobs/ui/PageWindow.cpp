/*
 * Gives a page's binding its links to the window: reading and styling list views, selecting a row,
 * and joining a page controller's Start and signals to the shell.
 */
#include "jobs/ui/PageWindow.h"

#include "app/ui/AppShell.h"
#include "jobs/PageJobController.h"
#include "mainwindow/ListCounter.h"
#include "mainwindow/ui/MainWindow.h"
#include "mainwindow/ui/SelectionStyleDelegate.h"

#include <QAbstractItemView>

namespace qrvn {

int PageWindow::selectedRow(const QString& list) const
{
    const auto* view = qobject_cast<QAbstractItemView*>(window.widget(list));
    // An invalid current index also has row -1, so a missing view and no current row look alike.
    return view ? view->currentIndex().row() : -1;
}

void PageWindow::updateCount() const
{
    qrvn::updateCount(window.controls(), window.currentPage());
}

void PageWindow::styleSelection(const QString& list, int selectedPixels) const
{
    SelectionStyleDelegate::install(qobject_cast<QAbstractItemView*>(window.widget(list)),
                                    selectedPixels);
}

void plugPageJob(AppShell& shell, StartAction::Page page, PageJobController& controller,
                 std::function<void()> start)
{
    QObject::connect(&controller, &PageJobController::messageBox, &shell, &AppShell::message);
    QObject::connect(&controller, &PageJobController::runEnded, &shell, &AppShell::jobStateChanged);
    // The query holds a reference to the controller, so the controller must outlive the shell's
    // use of it.
    shell.setPageJob(page,
                     PageJob{[&controller] { return controller.runActive(); }, std::move(start)});
}

std::function<void(int)> rowSelector(QAbstractItemView* view)
{
    // Captures the plain pointer: a view that is not null must outlive the returned function.
    return [view](int row) {
        if (view)
            view->setCurrentIndex(view->model()->index(row, 0));
    };
}

bool sameItem(const QString& chosen, const QString& item)
{
    return chosen.compare(item, Qt::CaseInsensitive) == 0;
}

}  // namespace qrvn
