/*
 * Reads a page on the thread pool and shows it, scaled by the zoom factor, in a label inside a
 * scroll area. At most one read runs at a time: a request made meanwhile replaces the pending one
 * and is started by the finished handler. The unscaled page stays in m_image, so each zoom step
 * scales from it and not from an already scaled picture.
 */
#include "app/ui/FullPageView.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QtConcurrent/QtConcurrentRun>

namespace qrvn {

namespace {

using namespace Qt::StringLiterals;

constexpr double ZoomStep = 1.25;
constexpr double MinimumZoom = 0.05;
constexpr double MaximumZoom = 8.0;
constexpr int MaximumShownSide = 16384;

}  // namespace

FullPageView::FullPageView(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      m_scroll(new QScrollArea(this)), m_picture(new QLabel), m_up(new QPushButton(u"+"_s, this)),
      m_down(new QPushButton(u"-"_s, this))
{
    setObjectName(u"previewwindow"_s);
    setWindowTitle(u"Full Page View"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(64, 64);
    resize(912, 482);
    m_scroll->setObjectName(u"imagepreview"_s);
    m_scroll->setAlignment(Qt::AlignCenter);
    // The scroll area takes ownership of the label, which was made without a parent.
    m_scroll->setWidget(m_picture);
    m_picture->setAlignment(Qt::AlignCenter);
    for (QPushButton* b : {m_up, m_down}) {
        QFont bold = b->font();
        bold.setBold(true);
        b->setFont(bold);
        b->setFixedSize(22, 33);
    }
    m_up->setObjectName(u"pubup"_s);
    m_down->setObjectName(u"pubdown"_s);
    connect(m_up, &QPushButton::clicked, this, [this] { zoomBy(ZoomStep); });
    connect(m_down, &QPushButton::clicked, this, [this] { zoomBy(1 / ZoomStep); });
    connect(&m_loading, &QFutureWatcher<PreviewLoader::Page>::finished, this, [this] {
        if (m_pending) {
            // Copied because updatebigview resets m_pending while its reference parameters are
            // still to be read.
            const Request next = *m_pending;
            updatebigview(next.path, next.page, next.password);
            return;
        }
        if (m_loadingGeneration != m_generation)
            return;
        PreviewLoader::Page page = m_loading.result();
        if (page.result == PreviewLoader::Result::Ok) {
            m_image = std::move(page.image);
            showImage();
        } else if (page.result == PreviewLoader::Result::TiffUnreadable) {
            Q_EMIT unreadable();
        }
        Q_EMIT pageShown();
    });
}

FullPageView::~FullPageView()
{
    // Closing the window during a read blocks until that read ends. The worker itself uses only
    // copies of its inputs.
    m_loading.waitForFinished();
}

void FullPageView::updatebigview(const QString& path, int page, const QString& password)
{
    if (path.trimmed().isEmpty())
        return;
    const quint64 generation = ++m_generation;
    if (m_loading.isRunning()) {
        // Read once the page in work is in; only the newest request is read then.
        m_pending = {path, page, password};
        return;
    }
    m_pending.reset();
    m_loadingGeneration = generation;
    m_loading.setFuture(QtConcurrent::run([path, page, password] {
        return PreviewLoader::load(path, page, password, PreviewLoader::fullPage());
    }));
}

void FullPageView::zoomBy(double factor)
{
    // The picture shown stays within what a pixmap holds.
    const int side = std::max(1, std::max(m_image.width(), m_image.height()));
    // A side of 20000 pixels limits the zoom to 16384 / 20000 = 0.8192; a side of 1000 would allow
    // 16.384, so the limit of 8 applies. With no picture yet the side counts as 1.
    const double largest = std::min(MaximumZoom, double(MaximumShownSide) / side);
    // std::clamp needs its lower bound not to exceed the upper one. A side above 327680 pixels
    // pushes `largest` below 0.05, so the lower bound follows it down.
    m_zoom = std::clamp(m_zoom * factor, std::min(MinimumZoom, largest), largest);
    showImage();
}

void FullPageView::showImage()
{
    if (m_image.isNull())
        return;
    // A side of 9 pixels at zoom 0.05 is 0.45 and rounds to 0; the result is raised to at least
    // one pixel.
    const QSize size = (QSizeF(m_image.size()) * m_zoom).toSize().expandedTo(QSize(1, 1));
    m_picture->setPixmap(
        QPixmap::fromImage(m_image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The scroll area does not resize its widget by default, so the label gets the picture's size
    // here and the scroll bars follow it.
    m_picture->resize(size);
}

void FullPageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The view fills the window beside the zoom buttons, which keep to the top right.
    const int buttons = 22;
    m_scroll->setGeometry(0, 0, std::max(0, width() - buttons), height());
    m_up->move(width() - buttons, 13);
    m_down->move(width() - buttons, 50);
}

}  // namespace qrvn
