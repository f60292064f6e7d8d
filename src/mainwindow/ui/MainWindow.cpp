/*
 * Joins the control model, the widgets, the dialogs and the conversion into one window. The
 * constructor wires them; opening() then fills in the start values, so a load function for the
 * settings has to be set before it. Presses leave as buttonPressed with the control's name, page
 * changes run through the tab strip to selectPage(), and dropped files go to the handler of their
 * list. Unless the session is ending, a close request is refused and turned into a question; after
 * "Yes" the jobs are stopped and m_exit is called once none is running.
 */
#include "mainwindow/ui/MainWindow.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ListCounter.h"
#include "mainwindow/WatermarkPreview.h"
#include "mainwindow/WindowLayout.h"
#include "mainwindow/ui/ColorSwatch.h"
#include "mainwindow/ui/ContentArea.h"
#include "mainwindow/ui/ControlBinder.h"
#include "mainwindow/ui/DialogService.h"
#include "mainwindow/ui/InnerTabPanel.h"
#include "mainwindow/ui/PictureView.h"
#include "pdf/modes/PdfOutputDriver.h"
#include "settings/WatermarkStore.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDropEvent>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSessionManager>
#include <QShowEvent>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTreeView>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace qrvn {

namespace {

namespace cn = controlname;
using namespace Qt::StringLiterals;

// The colour swatches painted from the window values of their components. The Bates
// swatch is a control of its own (its fill keeps the picked transparency), painted by its
// picker.
struct SwatchColour
{
    QLatin1StringView swatch, red, green, blue;
};

constexpr SwatchColour swatchColours[] = {
    {"textcaptioncolor"_L1, cn::mtextred, cn::mtextgreen, cn::mtextblue}};

QJsonArray jsonRect(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

// Every cell's text, row by row (hidden columns included).
QJsonArray rowsOf(const QAbstractItemModel& model)
{
    QJsonArray rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QJsonArray cells;
        for (int c = 0; c < model.columnCount(); ++c)
            cells.append(model.index(r, c).data().toString());
        rows.append(cells);
    }
    return rows;
}

}  // namespace

MainWindow::MainWindow(ControlModel& controls, DialogService& dialogs, QWidget* parent)
    : QMainWindow(parent), m_controls(controls), m_dialogs(dialogs), m_conversion(controls),
      m_content(new ContentArea(controls)), m_scroll(new QScrollArea(this)),
      m_exit([](int code) { QCoreApplication::exit(code); })
{
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The content was made without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(m_content);
    // Until fitToScreen() lowers it, this minimum keeps the scroll area from getting smaller than
    // its content.
    m_scroll->setMinimumSize(m_content->minimumSize());
    setCentralWidget(m_scroll);
    m_conversion.setPdfJob(&processallpdf);
    setWindowTitle(u"Quorvane"_s);
    // The layout must contain a QTabBar of this name: the cast is unchecked and the connection
    // below needs the object.
    m_tabs = static_cast<QTabBar*>(m_content->widget(u"tabbar"_s));
    connect(m_tabs, &QTabBar::currentChanged, this, &MainWindow::selectPage);
    connect(m_content, &ContentArea::reflowed, this, &MainWindow::refitPreview);
    connect(&m_conversion, &ConversionController::messageBox, this, &MainWindow::showMessage);
    connect(&m_conversion, &ConversionController::runEnded, this, &MainWindow::endWhenIdle);
    connect(&m_controls.text(cn::watermarktransparency), &TextControl::textChanged, this,
            &MainWindow::applytransparencyview);
    connect(&m_controls, &ControlModel::focusRequested, this, [this](const QString& name) {
        if (QWidget* w = widget(name))
            w->setFocus(Qt::OtherFocusReason);
    });
    bindColourSwatches();
    for (QWidget* w : m_content->widgets()) {
        const QString name = w->objectName();
        if (auto* button = qobject_cast<QPushButton*>(w))
            connect(button, &QPushButton::clicked, this,
                    [this, name] { Q_EMIT buttonPressed(name); });
        else if (auto* swatch = qobject_cast<ColorSwatch*>(w))
            connect(swatch, &ColorSwatch::pressed, this,
                    [this, name] { Q_EMIT buttonPressed(name); });
        else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            view->viewport()->installEventFilter(this);
    }
    // A session that ends (logout, shutdown) saves the settings and is never held up by
    // the exit question.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
            m_sessionEnding = true;
            if (m_saveSettings)
                m_saveSettings();
        });
    }
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::widget(const QString& name) const
{
    return m_content->widget(name);
}

void MainWindow::opening()
{
    // The controls' own openings.
    m_controls.text(cn::Label1)
        .setText(u"\u00a9 2016-%1 Quorvane Software"_s.arg(QDate::currentDate().year()));
    setWatermark(WatermarkStore::load());

    // The window's opening.
    resizeContent(QSize(width(), WindowLayout::openingHeight));
    setWindowTitle(u"Quorvane"_s);
    // The order matters: the settings are loaded after the fixed start values and before what is
    // derived from them, the swatches and the password masks.
    if (m_loadSettings)
        m_loadSettings();
    // Values that loading left unchanged send no signal, so the swatches are filled once by hand.
    fillColourSwatches();
    m_controls.text(cn::selectedFilename).setText(QString());
    const struct
    {
        QLatin1StringView field, show;
    } passwords[] = {{cn::pdfmasterpassword, cn::showmasterpassword},
                     {cn::pdfuserpassword, cn::showuserpassword}};
    for (const auto& p : passwords)
        m_controls.text(p.field).setMasked(!m_controls.checkBox(p.show).isChecked());
    for (QLatin1StringView name : {cn::Label24, cn::colorformat, cn::Label44, cn::bwformat})
        m_controls.control(name).setVisible(true);
    m_controls.text(cn::Label22).setText(u"JPG/PNG Quality (%)"_s);
    m_conversion.startengine();
    // The application's start-up empties the shared progress bar.
    m_controls.range(cn::ProgressBar1).setValue(0);
}

void MainWindow::selectPage(int page)
{
    if (page < 0 || page >= WindowLayout::pageCount)
        return;
    // Chosen by code: the tab strip follows and calls back.
    if (m_tabs->currentIndex() != page) {
        // Called with page 2 while tab 0 is current, this makes the tab bar signal 2, and that
        // nested call does the rest. Going on here would update the count and send pageSelected
        // twice.
        m_tabs->setCurrentIndex(page);
        return;
    }
    m_content->pages()->setCurrentIndex(page);
    updateCount(m_controls, page);
    Q_EMIT pageSelected(page);
}

int MainWindow::currentPage() const
{
    return m_content->pages()->currentIndex();
}

void MainWindow::resizeContent(const QSize& size)
{
    // The frame around the content (menu bar and toolbar, once there) keeps its size.
    const QSize extra = this->size() - m_scroll->size();
    // A window of 900 x 700 whose scroll area is 900 x 650 keeps 50 for the frame, so a content of
    // 900 x 600 asks for 900 x 650, where the content's minimum allows it. Before the first layout
    // the scroll area can be larger than the window; a negative difference counts as 0.
    resize(size.expandedTo(m_content->minimumSize()) + extra.expandedTo(QSize(0, 0)));
}

// With `place` false only the minimum size follows the screen; with true the window is also fitted
// and moved when it does not lie wholly inside the available area.
void MainWindow::fitToScreen(bool place)
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The title bar and borders (known once the window manager has framed the window),
    // the menu bar and the toolbar.
    const QSize frame = frameGeometry().size() - size();
    const QSize chrome = size() - m_scroll->size() + frame;
    const QSize room = (available.size() - chrome).expandedTo(QSize(200, 150));
    const QSize need = m_content->minimumSize();
    // Too short, the content scrolls up and down, and the window is wider by the scroll bar
    // where there is room, so that it does not also scroll sideways.
    const int bar = need.height() > room.height()
                        ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll)
                        : 0;
    // If the content needs 900 x 740, the room is 1300 x 708 and the scroll bar is 16 wide, the
    // minimum becomes 916 x 708 and the missing 32 rows scroll. Where the content fits, the
    // minimum is its own.
    m_scroll->setMinimumSize((need + QSize(bar, 0)).boundedTo(room));
    // Applied at once, because minimumSize() is read below and would otherwise stay the old one
    // until the layout next runs.
    if (layout())
        layout()->activate();
    if (!place || isMaximized() || isFullScreen() || available.contains(frameGeometry()))
        return;
    resize(size().boundedTo(available.size() - frame).expandedTo(minimumSize()));
    QRect outer(frameGeometry().topLeft(), size() + frame);
    outer.moveCenter(available.center());
    // A window larger than the area would be centred past its top left corner: 800 high in an area
    // of 768 starting at 0 gives a top of -16. The clamp brings it to 0, so the title bar stays in
    // reach.
    outer.moveTopLeft(
        QPoint(std::max(outer.left(), available.left()), std::max(outer.top(), available.top())));
    move(outer.topLeft());
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // m_placed is set at the first activation. Until then a show by the program fits the window
    // anew; a spontaneous one, such as restoring a minimized window, leaves it alone.
    if (m_placed || event->spontaneous())
        return;
    QWindow* window = windowHandle();
    if (window && !m_followsScreen) {
        m_followsScreen = true;
        // Only the screen the window is on counts: a move to another one follows that one.
        const auto follow = [this](QScreen* screen) {
            disconnect(m_screenArea);
            if (screen)
                m_screenArea = connect(screen, &QScreen::availableGeometryChanged, this,
                                       [this] { fitToScreen(false); });
            // Placing the window here would pull it back while the user drags it to another
            // screen.
            fitToScreen(false);
        };
        connect(window, &QWindow::screenChanged, this, follow);
        follow(window->screen());
    }
    fitToScreen(true);
}

void MainWindow::setSettingsStore(std::function<void()> load, std::function<void()> save)
{
    m_loadSettings = std::move(load);
    m_saveSettings = std::move(save);
}

bool MainWindow::dropFiles(const QString& list, const QStringList& paths, QString* reason)
{
    const auto handler = m_dropHandlers.constFind(list);
    if (handler != m_dropHandlers.constEnd()) {
        (*handler)(paths);
        // True means that a handler was called, not that files were added.
        return true;
    }
    if (reason) {
        *reason = qobject_cast<QAbstractItemView*>(widget(list))
                      ? u"Adding files to the list \"%1\" is not built yet"_s.arg(list)
                      : u"\"%1\" is no list"_s.arg(list);
    }
    return false;
}

void MainWindow::setDropHandler(const QString& list, DropHandler handler)
{
    m_dropHandlers.insert(list, std::move(handler));
}

void MainWindow::setListModel(const QString& list, QAbstractItemModel* model)
{
    // A name that is no tree view, or has no layout entry, is passed over. The entry's text holds
    // the column widths, which are applied again for the new model.
    auto* view = qobject_cast<QTreeView*>(widget(list));
    const LayoutEntry* entry = view ? m_content->entry(view) : nullptr;
    if (entry)
        ControlBinder::setListModel(view, model, entry->text);
}

bool MainWindow::trigger(const QString& action, QString* reason)
{
    // Starting works on the first page; on another one "start" falls through to the reason below,
    // while "stop" is taken on all pages.
    if (action.compare(u"start"_s, Qt::CaseInsensitive) == 0 && currentPage() == 0) {
        m_conversion.dostart();
        return true;
    }
    if (action.compare(u"stop"_s, Qt::CaseInsensitive) == 0) {
        m_conversion.stop();
        return true;
    }
    if (reason) {
        *reason = u"\"%1\" on the page \"%2\" is not built yet"_s.arg(
            action, WindowLayout::pageCaptions().value(currentPage()));
    }
    return false;
}

void MainWindow::setPreviewImage(const QImage& image)
{
    m_previewImage = image;
    refitPreview();
}

void MainWindow::setWatermark(const QImage& watermark)
{
    m_watermark = watermark;
    m_conversion.setWatermark(watermark);
    applytransparencyview();
}

void MainWindow::applytransparencyview()
{
    auto* viewer = static_cast<PictureView*>(widget(u"watermarkpic"_s));
    if (m_watermark.isNull()) {
        viewer->clear();
        return;
    }
    // The qualifier is needed because the member of the same name hides the free function. A null
    // result leaves the picture shown before.
    const QImage preview =
        qrvn::applytransparencyview(m_watermark, m_controls.text(cn::watermarktransparency).text());
    if (!preview.isNull())
        viewer->setImage(preview);
}

void MainWindow::fillColourSwatches()
{
    // The components are window values of 0..255.
    const auto component = [this](QLatin1StringView name) {
        return int(m_controls.range(name).value());
    };
    for (const SwatchColour& c : swatchColours) {
        static_cast<ColorSwatch*>(widget(c.swatch))
            ->setFill(QColor(component(c.red), component(c.green), component(c.blue)));
    }
}

void MainWindow::bindColourSwatches()
{
    for (const SwatchColour& c : swatchColours) {
        // The components signal one by one, so a colour that changes in all three fills the swatch
        // three times and ends on the right one.
        for (QLatin1StringView component : {c.red, c.green, c.blue})
            connect(&m_controls.range(component), &RangeControl::valueChanged, this,
                    &MainWindow::fillColourSwatches);
    }
    // The Bates swatch shows its control's fill, transparency included.
    if (auto* swatch = qobject_cast<ColorSwatch*>(widget(cn::batescolor))) {
        RangeControl& fill = m_controls.range(cn::batescolor);
        // fromRgba() keeps the alpha that QColor(QRgb) would drop: 0x80FF0000 is red at an alpha
        // of 128.
        swatch->setFill(QColor::fromRgba(QRgb(fill.value())));
        connect(&fill, &RangeControl::valueChanged, swatch,
                [swatch](qint64 argb) { swatch->setFill(QColor::fromRgba(QRgb(argb))); });
    }
}

void MainWindow::refitPreview()
{
    // This also runs on every reflowed resize. Copies of one image share a cache key, so an image
    // already shown is not set again.
    auto* view = static_cast<PictureView*>(widget(u"previewpic"_s));
    if (m_previewImage.isNull())
        view->setBlack();
    else if (view->image().cacheKey() != m_previewImage.cacheKey())
        view->setImage(m_previewImage);
}

void MainWindow::showMessage(const QString& text, const QString& focus)
{
    m_dialogs.message(this, text);
    // The message box takes the focus, so the control gets it only after the answer.
    if (!focus.isEmpty())
        m_controls.setFocus(focus);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_sessionEnding) {
        event->accept();
        return;
    }
    // Asked once: a close request while the question is open or the program is already
    // ending is refused quietly.
    event->ignore();
    if (m_askingToClose || m_ending)
        return;
    // Saved before the question, so the settings are kept after a "No" as well.
    if (m_saveSettings)
        m_saveSettings();
    else
        qWarning("The settings are not saved: no settings store is attached to the window");
    m_askingToClose = true;
    const bool yes = m_dialogs.question(this, u"Did You Want to Exit ?"_s);
    m_askingToClose = false;
    if (yes)
        endAfterJobs();
}

void MainWindow::setOtherJobs(std::function<bool()> running, std::function<void()> stop)
{
    // Both may be empty. The first is asked when endWhenIdle() runs and gives no signal of its
    // own, so endWhenIdle() has to run again when these jobs end.
    m_otherJobsRunning = std::move(running);
    m_stopOtherJobs = std::move(stop);
}

// Running jobs finish the file in work (they test the stop request before each file);
// the program ends with exit code 0 once they have.
void MainWindow::endAfterJobs()
{
    // Set before stopping, because a run that ends during stop() calls endWhenIdle(), which does
    // nothing until this is set.
    m_ending = true;
    if (m_conversion.runActive())
        m_conversion.stop();
    if (m_stopOtherJobs)
        m_stopOtherJobs();
    // With no job running, no end would be signalled, so the idle case is tested here directly.
    endWhenIdle();
    if (m_ended)
        return;
    m_controls.text(cn::Label1).setText(u"Finishing the file in work before closing \u2026"_s);
    m_content->pages()->setEnabled(false);
    Q_EMIT closingAfterJobs();
}

void MainWindow::endWhenIdle()
{
    if (!m_ending || m_ended || m_conversion.runActive() ||
        (m_otherJobsRunning && m_otherJobsRunning()))
        return;
    // Set first, so that m_exit runs once however often a job reports its end.
    m_ended = true;
    m_exit(0);
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
            m_controls.text(cn::statustext).setText(u"Restored"_s);
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // By now the window manager has framed the window: the title bar counts too.
        if (!m_placed) {
            // From here on neither this method nor showEvent() moves the window, so the user's own
            // placing stands.
            m_placed = true;
            fitToScreen(true);
        }
        Q_EMIT activated();
    }
    QMainWindow::changeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove &&
        event->type() != QEvent::Drop)
        return QMainWindow::eventFilter(watched, event);
    // Drag enter and move events derive from QDropEvent, so the cast holds for all three types.
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData()->hasUrls())
        return QMainWindow::eventFilter(watched, event);
    // A drag whose enter and move are not accepted never delivers its drop.
    if (event->type() != QEvent::Drop) {
        drop->acceptProposedAction();
        return true;
    }
    QStringList paths;
    for (const QUrl& url : drop->mimeData()->urls()) {
        // URLs that are not local files are skipped, so the handler can get an empty list.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    // Drags reach a scrolling view at its viewport, where the filter sits; the list's name is on
    // the parent.
    const QString list = static_cast<QWidget*>(watched)->parentWidget()->objectName();
    QString reason;
    if (!dropFiles(list, paths, &reason))
        m_dialogs.message(this, reason);
    drop->acceptProposedAction();
    return true;
}

QJsonArray MainWindow::dump() const
{
    QJsonArray out;
    for (QWidget* w : m_content->widgets()) {
        const LayoutEntry* e = m_content->entry(w);
        QJsonObject o;
        o[u"name"_s] = w->objectName();
        o[u"class"_s] = QString::fromLatin1(w->metaObject()->className());
        o[u"page"_s] = e->page;
        o[u"geometry"_s] = jsonRect(QRect(w->mapTo(m_content, QPoint(0, 0)), w->size()));
        o[u"enabled"_s] = w->isEnabled();
        // isHidden() is the widget's own flag, so a control on a page that is not chosen still
        // counts as visible. isVisible() would depend on the page shown.
        o[u"visible"_s] = !w->isHidden();
        if (auto* label = qobject_cast<QLabel*>(w))
            o[u"text"_s] = label->text();
        else if (auto* field = qobject_cast<QLineEdit*>(w))
            o[u"text"_s] = field->text();
        else if (auto* area = qobject_cast<QPlainTextEdit*>(w))
            o[u"text"_s] = area->toPlainText();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            o[u"text"_s] = button->text();
        if (auto* box = qobject_cast<QCheckBox*>(w))
            o[u"checked"_s] = box->isChecked();
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QJsonArray items;
            for (int i = 0; i < combo->count(); ++i)
                items.append(combo->itemText(i));
            o[u"items"_s] = items;
            o[u"row"_s] = combo->currentIndex();
        }
        if (auto* slider = qobject_cast<QSlider*>(w))
            o[u"value"_s] = slider->value();
        if (auto* swatch = qobject_cast<ColorSwatch*>(w))
            o[u"fill"_s] = swatch->fill().name(QColor::HexArgb);
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model())
            o[u"rows"_s] = rowsOf(*view->model());
        out.append(o);
    }
    return out;
}

}  // namespace qrvn
