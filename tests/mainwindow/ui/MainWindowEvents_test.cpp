// The window's events with real widgets (offscreen): its opening, tab changes, resizing,
// restoring and the close request.
#include "mainwindow/ui/MainWindow.h"

#include "inputlist/JobTable.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/WindowLayout.h"
#include "mainwindow/ui/ContentArea.h"
#include "mainwindow/ui/PictureView.h"
#include "mainwindow/ui/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QThread>
#include <QWindowStateChangeEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace qrvn {
namespace {

// Gives each test a fresh model and a window wired to scripted dialogs. Loading, saving and
// exiting are replaced by handlers that only record the call, so a test can count them and survive
// the program's end.
class Events : public ::testing::Test
{
protected:
    Events()
        : m_controls(ControlModel::createMainWindow()),
          m_window(std::make_unique<MainWindow>(*m_controls, m_dialogs))
    {
        m_window->setSettingsStore([this] { ++m_loads; }, [this] { ++m_saves; });
        // Keeps the code instead of quitting, so the test process runs on after a "Yes".
        m_window->setExitHandler([this](int code) { m_exitCode = code; });
    }

    QString text(const char* name) const
    {
        return m_controls->text(QString::fromLatin1(name)).text();
    }

    // The window is built with references to the model and the dialogs, so both are declared
    // before it: they are constructed first and destroyed after it.
    std::unique_ptr<ControlModel> m_controls;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<MainWindow> m_window;
    int m_loads = 0;
    int m_saves = 0;
    // Empty until the exit handler runs, which tells "not ended" apart from an exit code of 0.
    std::optional<int> m_exitCode;
};

TEST_F(Events, OpeningPreparesTheWindow)
{
    // Both states are set before the opening: the ticked box must leave the master password
    // readable while the user password stays masked, and the hidden colorformat must be shown
    // again.
    m_controls->checkBox(QStringLiteral("showmasterpassword")).setChecked(true);
    m_controls->control(QStringLiteral("colorformat")).setVisible(false);
    m_window->opening();
    m_window->show();
    QApplication::processEvents();

    EXPECT_EQ(m_loads, 1);
    EXPECT_EQ(m_window->windowTitle().toStdString(), "Quorvane");
    // The height asked for is below the minimum, which wins: nothing is cut off.
    EXPECT_EQ(m_window->content()->size(), WindowLayout::layoutSize);
    EXPECT_EQ(text("selectedFilename").toStdString(), "");
    // The year is taken from the clock at run time, so the check does not go stale: in 2040 the
    // label has to contain "-2040".
    EXPECT_TRUE(text("Label1").contains(QStringLiteral("-") +
                                        QString::number(QDate::currentDate().year())));
    EXPECT_EQ(m_controls->range(QStringLiteral("ProgressBar1")).value(), 0);
    auto* master = qobject_cast<QLineEdit*>(m_window->widget(QStringLiteral("pdfmasterpassword")));
    auto* user = qobject_cast<QLineEdit*>(m_window->widget(QStringLiteral("pdfuserpassword")));
    EXPECT_EQ(master->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(user->echoMode(), QLineEdit::Password);
    // isHidden reads the widget's own flag, so the answer does not depend on which page is in
    // front.
    EXPECT_FALSE(m_window->widget(QStringLiteral("colorformat"))->isHidden());
    EXPECT_EQ(text("Label22").toStdString(), "JPG/PNG Quality (%)");
    EXPECT_EQ(m_window->currentPage(), 0);
}

TEST_F(Events, ChoosingATabShowsThePageAndItsCount)
{
    // One row in one list and two in another make the counts tell which list a page reads: pages
    // 0, 1 and 5 show 1, page 6 shows 2, and pages 2 and 3 show 0.
    m_controls->list(QStringLiteral("Listbox1")).addRow({QStringLiteral("a.pdf")});
    m_controls->list(QStringLiteral("mergelist")).addRow({QStringLiteral("b.pdf")});
    m_controls->list(QStringLiteral("mergelist")).addRow({QStringLiteral("c.pdf")});
    // Page 0 comes after other pages so that choosing it is a real change of tab; setting the
    // index a tab strip already has would signal nothing.
    const struct
    {
        int page;
        const char* count;
    } cases[] = {{1, "Total Files On List : 1"}, {2, "Total PDFs on List : 0"},
                 {3, "Total Files On List : 0"}, {5, "Total Files On List : 1"},
                 {6, "Total PDFs on List : 2"},  {0, "Total Files On List : 1"}};
    auto* tabs = m_window->widget(QStringLiteral("tabbar"));
    QList<int> selected;
    QObject::connect(m_window.get(), &MainWindow::pageSelected,
                     [&](int page) { selected << page; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // The tab strip is known here only as a QWidget, so the slot is called by name. Within one
        // thread the call is direct, and the checks below already see its result.
        QMetaObject::invokeMethod(tabs, "setCurrentIndex", Q_ARG(int, c.page));
        EXPECT_EQ(m_window->currentPage(), c.page);
        EXPECT_EQ(text("totalCount").toStdString(), c.count);
    }
    // Chosen by code, the page is shown once, as by the tab strip.
    m_window->selectPage(4);
    EXPECT_EQ(m_window->currentPage(), 4);
    // The whole sequence is compared, so a page signalled twice, above all page 4 chosen by
    // selectPage, would show up as an extra number.
    EXPECT_EQ(selected, (QList<int>{1, 2, 3, 5, 6, 0, 4}));
}

TEST_F(Events, ResizingReflowsAndBlackensAnEmptyPreview)
{
    m_window->opening();
    m_window->show();
    QApplication::processEvents();
    auto* preview = static_cast<PictureView*>(m_window->widget(QStringLiteral("previewpic")));
    // The preview has no picture yet, but it is the resize below, not the opening, that must turn
    // it black.
    EXPECT_FALSE(preview->isBlack());
    EXPECT_EQ(m_window->content()->arrangement(), LayoutGeometry::Arrangement::AsLaidOut);

    m_window->resizeContent({1400, 800});
    QApplication::processEvents();
    EXPECT_EQ(m_window->content()->arrangement(), LayoutGeometry::Arrangement::Reflowed);
    EXPECT_TRUE(preview->isBlack());
    EXPECT_EQ(m_window->content()->rectOf(QStringLiteral("GroupBox4")).width(), 840);

    // With a picture set, the next resize must not leave the view black, and the stored picture
    // keeps its 40 by 30 pixels instead of being scaled to the view.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    m_window->setPreviewImage(picture);
    // Differs from the size before, so that a resize really takes place with the picture in the
    // view.
    m_window->resizeContent({1200, 760});
    QApplication::processEvents();
    EXPECT_FALSE(preview->isBlack());
    EXPECT_EQ(preview->image().size(), picture.size());
}

// On a screen with less room than the window at its smallest (the offscreen screen), the
// window opens within the screen's free area, the content keeps the layout's size and
// geometry, and it scrolls so that every control can be reached.
TEST_F(Events, OnASmallScreenTheWindowFitsAndItsContentScrolls)
{
    m_window->opening();
    m_window->show();
    QApplication::processEvents();
    const QRect available = m_window->screen()->availableGeometry();
    // The checks below mean something only if the layout is wider than the screen, so the test
    // stops here otherwise.
    ASSERT_LT(available.width(), WindowLayout::layoutSize.width()) << "the screen is not small";
    EXPECT_TRUE(available.contains(m_window->frameGeometry()));
    // A minimum larger than the free area would force the window past the screen's edge again.
    EXPECT_LE(m_window->minimumSize().width(), available.width());
    EXPECT_LE(m_window->minimumSize().height(), available.height());
    EXPECT_EQ(m_window->content()->size(), WindowLayout::layoutSize);
    EXPECT_EQ(m_window->content()->arrangement(), LayoutGeometry::Arrangement::AsLaidOut);

    QScrollArea* scroll = m_window->scrollArea();
    const struct
    {
        int page;
        const char* control;
    } controls[] = {{0, "saveinbtn"},  {0, "onefileonefolder"}, {0, "ProgressBar1"},
                    {0, "totalCount"}, {0, "statustext"},       {0, "Listbox1"},
                    {1, "keepdates"},  {3, "prefix"},           {6, "mergeselectfolderbtn"}};
    for (const auto& c : controls) {
        SCOPED_TRACE(c.control);
        // The control's page has to be in front before its place is mapped and scrolled to.
        m_window->selectPage(c.page);
        QWidget* w = m_window->widget(QString::fromLatin1(c.control));
        scroll->ensureWidgetVisible(w, 2, 2);
        QApplication::processEvents();
        // Expresses the control in the viewport's coordinates after scrolling, so the comparison
        // is with what can be seen and not with its place in the content.
        const QRect inView(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        const QRect view = scroll->viewport()->rect();
        // A control larger than the view shows its top-left corner.
        EXPECT_TRUE(view.contains(inView.topLeft()));
        // Only a control that fits both ways can be asked to lie wholly inside the view; for the
        // others the corner check above is enough.
        if (inView.width() <= view.width() && inView.height() <= view.height()) {
            EXPECT_TRUE(view.contains(inView)) << inView.x() << "," << inView.y() << " in "
                                               << view.width() << "x" << view.height();
        }
    }
}

TEST_F(Events, RestoringReplacesTheLog)
{
    m_controls->text(QStringLiteral("statustext")).setText(QStringLiteral("line 1\nline 2"));
    // A restore is recognised from two facts: the event carries the former state, minimized, while
    // the window itself now has no special state. Setting both up here avoids minimizing a real
    // window.
    m_window->setWindowState(Qt::WindowNoState);
    QWindowStateChangeEvent restored(Qt::WindowMinimized);
    QApplication::sendEvent(m_window.get(), &restored);
    EXPECT_EQ(text("statustext").toStdString(), "Restored");
}

// One close request: the answers queued for the dialog and whether the program ends after it.
struct CloseCase
{
    const char* name;
    QStringList answers;
    bool ends;
};

TEST_F(Events, CloseSavesThenAsksOnce)
{
    // "Yes" has to be the last case: the exit code is never reset between cases, and once ending
    // the window asks no more questions.
    const CloseCase cases[] = {
        {"No keeps the window", {QStringLiteral("No")}, false},
        {"no answer is No", {}, false},
        {"Yes ends with 0", {QStringLiteral("Yes")}, true},
    };
    m_window->show();
    int saves = 0;
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int shown = int(m_dialogs.shown().size());
        m_dialogs.queue(c.answers);
        m_window->close();
        // Every request saves exactly once, also the ones answered with "No" or not at all.
        EXPECT_EQ(m_saves, ++saves);
        // The count before the request is the base, so exactly one new question is allowed for
        // each case.
        ASSERT_EQ(int(m_dialogs.shown().size()), shown + 1);
        EXPECT_EQ(m_dialogs.shown().last().toStdString(), "question: Did You Want to Exit ?");
        EXPECT_EQ(m_exitCode.has_value(), c.ends);
        EXPECT_TRUE(m_window->isVisible()) << "the program ends, not the window";
    }
    EXPECT_EQ(*m_exitCode, 0);
    // Once ending, a further close request asks nothing.
    m_window->close();
    // Three questions from the three cases and none from the fourth request.
    EXPECT_EQ(int(m_dialogs.shown().size()), 3);
}

// "Yes" while a conversion runs: the file in work is finished, the run ends at its next
// stop test, and only then does the program end.
TEST_F(Events, YesLetsTheRunEndItsFileBeforeTheProgramEnds)
{
    test::TempDir out;
    m_controls->popup(QStringLiteral("imageformat"))
        .selectText(QStringLiteral("Extract to Multiple Single Page TIFF"));
    m_controls->text(QStringLiteral("savein")).setText(out.path() + QLatin1Char('/'));
    // Three files of one page each leave the run something to skip after the first one.
    for (int i = 1; i <= 3; ++i) {
        // The row is made with all its columns, and the cells not set below stay empty.
        QStringList cells(JobTable::ConversionColumns);
        cells[JobTable::FileName] = QStringLiteral("in%1.tif").arg(i);
        test::makeTiff(out.file(cells[JobTable::FileName]));
        cells[JobTable::PageCount] = QStringLiteral("1");
        cells[JobTable::PageRange] = QStringLiteral("1");
        cells[JobTable::Folder] = out.path();
        cells[JobTable::Tiled] = QStringLiteral("tiled~no");
        m_controls->list(QStringLiteral("Listbox1")).addRow(cells);
    }
    // Atomic because the observer runs on the run's own thread while this thread reads and writes
    // the same values.
    std::atomic<bool> release{false};
    std::atomic<int> rows{0};
    // Counts the row, then holds the run at the start of it until release is set. This keeps the
    // first file in work for as long as the checks need, with no timing involved.
    m_window->conversion().setRowStartObserver([&](qint64) {
        ++rows;
        while (!release.load())
            QThread::yieldCurrentThread();
    });
    bool endedBeforeExit = false;
    // Replaces the fixture's handler in order to note, at the very moment of the exit, whether the
    // run was already over; asked later, the answer would prove nothing.
    m_window->setExitHandler([&](int code) {
        endedBeforeExit = !m_window->conversion().runActive();
        m_exitCode = code;
    });
    m_window->show();
    ASSERT_TRUE(m_window->trigger(QStringLiteral("start"), nullptr));
    // Waits until the first row is being held, so that the close request surely falls into a
    // running conversion.
    ASSERT_TRUE(test::waitUntil([&] { return rows.load() == 1; }));

    m_dialogs.queue({QStringLiteral("Yes")});
    m_window->close();
    // Gives an exit that came too early the chance to arrive before its absence is checked.
    QApplication::processEvents();
    EXPECT_FALSE(m_exitCode.has_value()) << "the file in work is not cut short";
    // Meanwhile the window says why it is still there and takes no input.
    EXPECT_TRUE(m_window->closing());
    EXPECT_EQ(text("Label1").toStdString(), "Finishing the file in work before closing \u2026");
    // Disabling the stack of pages disables what lies on it, savein among them, while Label1 stays
    // enabled because it carries the message.
    EXPECT_FALSE(m_window->content()->pages()->isEnabled());
    EXPECT_FALSE(m_window->widget(QStringLiteral("savein"))->isEnabled());
    EXPECT_TRUE(m_window->widget(QStringLiteral("Label1"))->isEnabled());
    // Lets the observer return, for this row and any later one; from here on the run can reach its
    // stop test.
    release = true;
    ASSERT_TRUE(test::waitUntil([&] { return m_exitCode.has_value(); }));
    EXPECT_EQ(*m_exitCode, 0);
    EXPECT_TRUE(endedBeforeExit);
    EXPECT_FALSE(m_window->closing());
    // A bound and not an exact count: what matters is that the last row was never started.
    EXPECT_LT(rows.load(), 3) << "the run stopped before its last file";
    EXPECT_EQ(m_dialogs.shown().size(), 1);
}

// The watermark viewer shows the stored picture at the transparency in its field.
TEST_F(Events, TheWatermarkShowsAtTheChosenTransparency)
{
    auto* viewer = static_cast<PictureView*>(m_window->widget(QStringLiteral("watermarkpic")));
    // Set while no watermark is stored, so the change of the field must cope with an empty
    // picture.
    m_controls->text(QStringLiteral("watermarktransparency")).setText(QStringLiteral("20"));
    EXPECT_TRUE(viewer->image().isNull()) << "no watermark stored, nothing shown";

    QImage watermark(300, 200, QImage::Format_ARGB32);
    watermark.fill(QColor(10, 20, 30, 255));
    m_window->setWatermark(watermark);
    EXPECT_EQ(viewer->image().size(), watermark.size());
    // 20 percent transparency leaves 80 percent of the opacity: 255 * 0.8 = 204.
    EXPECT_NEAR(viewer->image().pixelColor(5, 5).alpha(), 204, 1);
    m_controls->text(QStringLiteral("watermarktransparency")).setText(QStringLiteral("50"));
    // Only the field changed, and the viewer must follow without a new setWatermark: 255 * 0.5 =
    // 127.5, within 1 of 128. It is also worked out from the stored picture, since halving the 204
    // shown before would give 102.
    EXPECT_NEAR(viewer->image().pixelColor(5, 5).alpha(), 128, 1);
}

// A drop on a list and the driver's add_files take the same road: the list's add routine,
// or a refusal that says why.
TEST_F(Events, DroppedFilesGoToTheListsAddRoutine)
{
    QStringList added;
    // Appends instead of assigning, so that the files of both roads gather in one list in the
    // order they came.
    m_window->setDropHandler(QStringLiteral("Listbox1"),
                             [&](const QStringList& paths) { added += paths; });
    QString reason;
    EXPECT_TRUE(
        m_window->dropFiles(QStringLiteral("Listbox1"), {QStringLiteral("/a.pdf")}, &reason));
    // Two different refusals: mergelist is a list that has no add routine yet, while savein below
    // is not a list at all.
    EXPECT_FALSE(m_window->dropFiles(QStringLiteral("mergelist"), {}, &reason));
    EXPECT_EQ(reason.toStdString(), "Adding files to the list \"mergelist\" is not built yet");
    EXPECT_FALSE(m_window->dropFiles(QStringLiteral("savein"), {}, &reason));
    EXPECT_EQ(reason.toStdString(), "\"savein\" is no list");

    // A real drop on the list's view.
    auto* view = qobject_cast<QAbstractItemView*>(m_window->widget(QStringLiteral("Listbox1")));
    ASSERT_NE(view, nullptr);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/b.tif"))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // An item view gets its drag and drop events through its viewport, and the enter event goes
    // first, as it does in a real drag.
    QApplication::sendEvent(view->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QApplication::sendEvent(view->viewport(), &drop);
    // The first path came through dropFiles, the second from the file URL of the real drop, turned
    // back into a local path.
    EXPECT_EQ(added, (QStringList{QStringLiteral("/a.pdf"), QStringLiteral("/tmp/b.tif")}));

    // Without an add routine the drop is refused with a message.
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/c.pdf"))});
    QDropEvent refused(QPointF(10, 10), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    // The optimizer's list, whose rows are not reordered, takes drops as well.
    auto* merge = qobject_cast<QAbstractItemView*>(m_window->widget(QStringLiteral("Listbox2")));
    QDragEnterEvent enterMerge(QPoint(10, 10), Qt::CopyAction, &other, Qt::LeftButton,
                               Qt::NoModifier);
    QApplication::sendEvent(merge->viewport(), &enterMerge);
    QApplication::sendEvent(merge->viewport(), &refused);
    // Calling last() needs a non-empty list, so the test stops here if no message came.
    ASSERT_FALSE(m_dialogs.shown().isEmpty());
    EXPECT_EQ(m_dialogs.shown().last().toStdString(),
              "message: Adding files to the list \"Listbox2\" is not built yet");
}

}  // namespace
}  // namespace qrvn
