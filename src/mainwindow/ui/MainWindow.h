#pragma once

#include "engine/controller/ConversionController.h"

#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QMainWindow>

#include <functional>

class QAbstractItemModel;
class QScrollArea;
class QTabBar;

namespace qrvn {

class ContentArea;
class ControlModel;
class DialogService;

// The one main window: the tab strip, the seven pages and the status strip, every control
// bound by name to the control model, which stays the single truth that the engines, the
// settings and the tests read. The window owns no engine state: the "Control Center" run
// is the ConversionController's, whose status reaches the controls through its 10 ms tick,
// so the window stays responsive during every job. Main thread only.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // `controls` and `dialogs` outlive the window.
    MainWindow(ControlModel& controls, DialogService& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's opening, once, after construction: the controls' own openings (the
    // notice in the status strip, the stored watermark in its viewer), then the content
    // height asked for (the minimum size raises it), the title, the stored settings and the
    // colour swatches filled from them, the masking of the default passwords by their
    // "Show" boxes, the custom page-format choices shown, and the one "-ver" start of
    // exiftool.
    void opening();

    ControlModel& controls() const { return m_controls; }
    ContentArea* content() const { return m_content; }
    // Holds the content: it scrolls where the screen has less room than the content's
    // minimum size, and is never larger than that minimum where the screen has room.
    QScrollArea* scrollArea() const { return m_scroll; }
    ConversionController& conversion() { return m_conversion; }
    QWidget* widget(const QString& name) const;

    // As choosing a tab of the tab strip: shows the page and rewrites the list counter.
    void selectPage(int page);
    int currentPage() const;
    // Resizes the window so that its content area is `size` (never below the minimum),
    // whatever room the screen has.
    void resizeContent(const QSize& size);
    // Fits the window to the free area of its screen: where that area is smaller than the
    // window at its smallest, the smallest size drops to what fits (the content scrolls
    // inside), and the window is moved and shrunk into the area when `place` is set.
    void fitToScreen(bool place);

    // The stored settings: loaded by the opening, saved by every close request.
    void setSettingsStore(std::function<void()> load, std::function<void()> save);
    // How the program ends once the user agreed to quit (QCoreApplication::exit by default).
    void setExitHandler(std::function<void(int)> exit) { m_exit = std::move(exit); }
    // The jobs besides the conversion (the tool pages'): once the user agreed to quit they
    // are asked to `stop`, and the program ends when `running` answers false, checked then
    // and at every otherJobEnded(). Both run on the main thread.
    void setOtherJobs(std::function<bool()> running, std::function<void()> stop);
    // One of those jobs has ended; the program ends now if it was only waiting for them.
    void otherJobEnded() { endWhenIdle(); }
    // The user agreed to quit and the program waits for running jobs to finish their file
    // in work: the status strip says so and the pages take no input.
    bool closing() const { return m_ending && !m_ended; }

    // Hands `paths` to the list named `list` the way a drop on it does. False, with the
    // reason, when the list takes no files or has no add routine yet.
    bool dropFiles(const QString& list, const QStringList& paths, QString* reason);
    using DropHandler = std::function<void(const QStringList& paths)>;
    void setDropHandler(const QString& list, DropHandler handler);
    // Shows `model` in the list view of `list` in place of the control model's rows.
    void setListModel(const QString& list, QAbstractItemModel* model);

    // A toolbar item by identifier ("start", "stop") or a menu command by name. False,
    // with the reason, for one that does not exist (yet).
    bool trigger(const QString& action, QString* reason);

    // The picture the "Control Center" preview shows (the window's `image`), shown at once
    // and again after every resize; a null image shows the black placeholder.
    void setPreviewImage(const QImage& image);
    // The watermark picture: shown in its viewer at the chosen transparency and stamped
    // by the next conversion run; a null image empties the viewer and stamps none.
    void setWatermark(const QImage& watermark);

    // Fills the swatches "textcaptioncolor" and "batescolor" with the opaque colours of
    // their components (mtextred, mtextgreen, mtextblue; bred, bgreen, bblue), whatever
    // they show; the settings loaders end with it. Between two calls each swatch follows
    // every change of its components.
    void fillColourSwatches();

    // Every widget of the layout: name, class, page, geometry in content coordinates,
    // text or caption, items and current row, checked, enabled, visible, a list's rows, a
    // swatch's fill ("#aarrggbb").
    QJsonArray dump() const;

Q_SIGNALS:
    // The window became the active window (the toolbar is renewed from here).
    void activated();
    // The page `page` is shown after a tab change (the toolbar follows the page).
    void pageSelected(int page);
    // A button or swatch of the layout was clicked; `name` is the control's name.
    void buttonPressed(const QString& name);
    // The program waits for its running jobs before it ends (closing() turned true).
    void closingAfterJobs();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applytransparencyview();
    void bindColourSwatches();
    void refitPreview();
    void showMessage(const QString& text, const QString& focus);
    void endAfterJobs();
    void endWhenIdle();

    ControlModel& m_controls;
    DialogService& m_dialogs;
    ConversionController m_conversion;
    ContentArea* m_content;
    QScrollArea* m_scroll;
    QTabBar* m_tabs;
    QHash<QString, DropHandler> m_dropHandlers;
    std::function<void()> m_loadSettings;
    std::function<void()> m_saveSettings;
    std::function<void(int)> m_exit;
    std::function<bool()> m_otherJobsRunning;
    std::function<void()> m_stopOtherJobs;
    QImage m_previewImage;
    QImage m_watermark;
    bool m_askingToClose = false;
    bool m_ending = false;
    bool m_ended = false;  // the exit handler has run
    bool m_sessionEnding = false;
    bool m_placed = false;  // fitted to its screen once shown and active
    bool m_followsScreen = false;
    QMetaObject::Connection m_screenArea;  // to the free-area changes of the window's screen
};

}  // namespace qrvn
