#pragma once

#include "app/PreviewLoader.h"
#include "app/ui/FullPageView.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>

namespace qrvn {

class ConversionList;
class DialogService;
class MainWindow;

// The "Control Center" preview: choosing a row by its file name shows the file's first
// page, `viewpageno` lists its pages ("1" alone, and disabled, for one page or a tiled
// TIFF) and chooses another, `selectedFilename` names the file. Pages are read and drawn
// on the thread pool; a result that a newer choice has overtaken is dropped, so the view
// always ends on the last choice. A row whose file is gone empties the view and the page
// menu and says "This File has been moved or deleted"; an unreadable TIFF page puts
// "Unable to Read Image" in front of the log. Main thread; the window, the list and the
// dialogs outlive the pane.
class PreviewPane : public QObject
{
    Q_OBJECT
public:
    PreviewPane(MainWindow& window, ConversionList& list, DialogService& dialogs,
                QObject* parent = nullptr);
    ~PreviewPane() override;

    // `goshow`: shows row `row` of the list from its first page.
    void goshow(int row);
    // "Enlarged View": opens the "Full Page View" window on the page shown; while it is
    // open it follows every new preview and page change.
    void enlargedView();
    // The window while it is open, else nullptr.
    FullPageView* fullPageView() const { return m_bigView; }
    // The row shown (-1 for none): the `nowpic` of the list's Clear List.
    int shownRow() const { return m_row; }
    // Back to nothing shown (Clear List).
    void reset();
    // A page is being read.
    bool loading() const { return m_loading.isRunning(); }

Q_SIGNALS:
    // The preview shows its page (or failed to); tests wait on it.
    void pageShown();

private:
    void showPage(int page);
    void updatebigview();
    void pageLoaded(quint64 generation);

    MainWindow& m_window;
    ConversionList& m_list;
    DialogService& m_dialogs;
    QFutureWatcher<PreviewLoader::Page> m_loading;
    quint64 m_generation = 0;  // the newest request
    quint64 m_loadingGeneration = 0;
    int m_pendingPage = 0;  // a page chosen while another was being read
    QString m_path;
    QString m_password;
    int m_row = -1;
    bool m_didclick = false;
    QPointer<FullPageView> m_bigView;
};

}  // namespace qrvn
