#pragma once

#include "app/PreviewLoader.h"

#include <QFutureWatcher>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace qrvn {

// "Full Page View": a floating window that shows the preview's page large, JPEG and PNG
// files at their full size, TIFF pages within 20000 pixels, PDF pages at 144 dpi, with
// "+" and "-" to zoom. Pages are read on the thread pool; a page that is overtaken by a
// newer one is dropped, and one that cannot be read leaves the last picture shown (a TIFF
// page says so through `unreadable`). Main thread; deletes itself when closed.
class FullPageView : public QWidget
{
    Q_OBJECT
public:
    explicit FullPageView(QWidget* parent = nullptr);
    ~FullPageView() override;

    // `updatebigview`: shows page `page` (1-based) of `path`.
    void updatebigview(const QString& path, int page, const QString& password);

    double zoom() const { return m_zoom; }
    const QImage& image() const { return m_image; }

Q_SIGNALS:
    // A page was shown (or could not be read).
    void pageShown();
    // A TIFF page could not be read.
    void unreadable();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void zoomBy(double factor);
    void showImage();

    QScrollArea* m_scroll;
    QLabel* m_picture;
    QPushButton* m_up;
    QPushButton* m_down;
    QFutureWatcher<PreviewLoader::Page> m_loading;
    struct Request
    {
        QString path;
        int page = 1;
        QString password;
    };
    std::optional<Request> m_pending;
    QImage m_image;
    double m_zoom = 1.0;
    quint64 m_generation = 0;
    quint64 m_loadingGeneration = 0;
};

}  // namespace qrvn
