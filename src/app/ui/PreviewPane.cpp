/*
 * Shows the pages of a list row in the window's preview and, once opened, in the large view.
 * goshow takes the path, password and page count from the row, fills the page popup and requests
 * page 1; later popup changes request other pages. Reads run one at a time on the thread pool, and
 * a page requested meanwhile waits in m_pendingPage until pageLoaded starts it. m_generation rises
 * with each request and each clearing, which is how an outdated result is recognised.
 */
#include "app/ui/PreviewPane.h"

#include "app/ui/FullPageView.h"
#include "inputlist/ConversionList.h"
#include "inputlist/PageRange.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ui/DialogService.h"
#include "mainwindow/ui/MainWindow.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace qrvn {

namespace {

namespace cn = controlname;
using namespace Qt::StringLiterals;

}  // namespace

PreviewPane::PreviewPane(MainWindow& window, ConversionList& list, DialogService& dialogs,
                         QObject* parent)
    : QObject(parent), m_window(window), m_list(list), m_dialogs(dialogs)
{
    // The preview's context menu: "Enlarged View", offered while a row is selected.
    if (QWidget* view = m_window.widget(u"previewpic"_s)) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this] {
            if (m_list.selectedRow() < 0)
                return;
            const std::optional<QString> chosen = m_dialogs.choose(&m_window, {u"Enlarged View"_s});
            if (chosen && chosen->compare(u"Enlarged View"_s, Qt::CaseInsensitive) == 0)
                enlargedView();
        });
    }
    connect(&m_loading, &QFutureWatcher<PreviewLoader::Page>::finished, this,
            [this] { pageLoaded(m_loadingGeneration); });
    connect(&m_window.controls().popup(cn::viewpageno), &PopupControl::selectedIndexChanged, this,
            [this](int index) {
                // The popup counts from 0 and pages from 1, so index 2 loads page 3. m_didclick is
                // false while goshow refills the popup, so an index change there does not request
                // a page; a negative index means that nothing is selected.
                if (m_didclick && index >= 0 && !m_path.isEmpty())
                    showPage(index + 1);
            });
}

PreviewPane::~PreviewPane()
{
    // Waits for a read in work, which uses only copies of the path and password.
    m_loading.waitForFinished();
}

void PreviewPane::goshow(int row)
{
    if (m_list.rowCount() == 0 || row < 0 || row >= m_list.rowCount())
        return;
    ControlModel& controls = m_window.controls();
    const QString path = m_list.filePath(row);
    const ListModel& model = m_list.model();
    controls.text(cn::selectedFilename)
        .setText(u"The Current Selected File Name is "_s +
                 model.cell(row, ConversionList::FileName));
    PopupControl& pages = controls.popup(cn::viewpageno);
    if (!QFileInfo::exists(path)) {
        // Makes a read in work outdated and, with the next line, drops a waiting page. Both happen
        // before the message box, so a read that finishes while the box is open cannot bring the
        // old picture back.
        ++m_generation;
        m_pendingPage = 0;
        m_window.setPreviewImage(QImage());
        pages.setItems({});
        pages.setEnabled(false);
        m_dialogs.message(&m_window, u"This File has been moved or deleted"_s);
        return;
    }
    // Has to precede setItems below, whose index change would otherwise pass for the user's
    // choice.
    m_didclick = false;
    m_row = row;
    m_path = path;
    m_password = model.index(row, 0).data(ConversionList::UnlockPasswordRole).toString();
    const bool tiled = model.index(row, 0)
                           .data(ConversionList::TiledRole)
                           .toString()
                           .compare(u"tiled~yes"_s, Qt::CaseInsensitive) == 0;
    // A tiled row counts as one page, and a count below 1 is raised to 1. A count of 3 fills the
    // popup with "1", "2" and "3"; a count of 1 leaves it disabled.
    const qint64 count =
        tiled ? 1 : std::max<qint64>(1, pageCountCell(model.cell(row, ConversionList::PageCount)));
    QStringList items;
    for (qint64 p = 1; p <= count; ++p)
        items << QString::number(p);
    pages.setItems(items, 0);
    pages.setEnabled(count != 1);
    // Cleared at once, so the earlier file's page is not taken for the new one while page 1 is
    // being read.
    m_window.setPreviewImage(QImage());
    showPage(1);
}

void PreviewPane::enlargedView()
{
    if (!m_bigView) {
        m_bigView = new FullPageView(&m_window);
        connect(m_bigView, &FullPageView::unreadable, this, [this] {
            m_window.controls().text(cn::statustext).prependLines({u"Unable to Read Image"_s});
        });
    }
    // Must follow the creation above, as updatebigview does nothing without a large view.
    updatebigview();
    m_bigView->show();
    m_bigView->raise();
}

void PreviewPane::updatebigview()
{
    if (!m_bigView)
        return;
    // With nothing selected the index is -1 and the page 0, which the call below raises to 1.
    const int page = m_window.controls().popup(cn::viewpageno).selectedIndex() + 1;
    m_bigView->updatebigview(m_path, std::max(1, page), m_password);
}

void PreviewPane::reset()
{
    // The new generation drops a read in work, and the zero below keeps pageLoaded from starting a
    // waiting page with the path that is cleared here.
    ++m_generation;
    m_pendingPage = 0;
    m_row = -1;
    m_path.clear();
    m_password.clear();
    m_didclick = false;
    m_window.setPreviewImage(QImage());
}

void PreviewPane::showPage(int page)
{
    // Raised even when a read is running, so that the page in work counts as outdated.
    const quint64 generation = ++m_generation;
    if (m_loading.isRunning()) {
        // Read once the page in work is in; only the newest choice is read then.
        m_pendingPage = page;
        return;
    }
    m_pendingPage = 0;
    m_loadingGeneration = generation;
    const QWidget* view = m_window.widget(u"previewpic"_s);
    // Pages are requested at twice the view's width: a view 300 pixels wide gives 600.
    const int side = view ? 2 * view->width() : 576;
    // The worker gets copies because goshow or reset may change the members while it runs.
    const QString path = m_path;
    const QString password = m_password;
    m_loading.setFuture(QtConcurrent::run([path, page, password, side] {
        return PreviewLoader::load(path, page, password, PreviewLoader::pane(side));
    }));
}

void PreviewPane::pageLoaded(quint64 generation)
{
    // Only the page number was kept, so the read uses the path and password as they are now. If
    // another row was chosen meanwhile, its file is the one read.
    if (m_pendingPage > 0) {
        showPage(m_pendingPage);
        return;
    }
    // Reached without a waiting page when reset ran, or goshow found its file missing, during the
    // read. The result is dropped and pageShown is not sent.
    if (generation != m_generation)
        return;
    PreviewLoader::Page page = m_loading.result();
    if (page.result == PreviewLoader::Result::TiffUnreadable)
        m_window.controls().text(cn::statustext).prependLines({u"Unable to Read Image"_s});
    if (page.result == PreviewLoader::Result::Ok) {
        m_window.setPreviewImage(page.image);
        // A page of this file is now on show, so popup changes may load pages from here on.
        m_didclick = true;
        updatebigview();
    }
    // Sent for a failed read as well, so a listener is not left waiting.
    Q_EMIT pageShown();
}

}  // namespace qrvn
