#include "mainwindow/ui/ContentArea.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/WindowLayout.h"
#include "mainwindow/ui/ControlBinder.h"
#include "mainwindow/ui/InnerTabPanel.h"
#include "mainwindow/ui/WidgetFactory.h"

#include <QAbstractButton>
#include <QLabel>
#include <QResizeEvent>
#include <QSet>
#include <QStackedWidget>

namespace qrvn {

namespace {

using K = LayoutEntry::Kind;

bool holdsControls(K kind)
{
    return kind == K::Frame || kind == K::GroupBox || kind == K::TabPanel || kind == K::PagePanel;
}

}  // namespace

ContentArea::ContentArea(ControlModel& controls, QWidget* parent) : QWidget(parent)
{
    setMinimumSize(WindowLayout::layoutSize);
    for (const LayoutEntry& e : WindowLayout::entries()) {
        QWidget* parentWidget = parentFor(e);
        QWidget* w = WidgetFactory::create(e, parentWidget);
        if (e.kind == K::PagePanel)
            m_pages = static_cast<QStackedWidget*>(w);
        m_widgets.insert(e.name, w);
        m_entries.insert(w, &e);
        m_order.push_back(w);
        if (Control* control = controls.find(e.name))
            ControlBinder::bind(w, *control, e.text);
    }
    setTabOrders();
    m_rects = LayoutGeometry::compute(WindowLayout::layoutSize, m_arrangement);
    applyGeometry();
}

const LayoutEntry* ContentArea::entry(const QWidget* widget) const
{
    return m_entries.value(widget, nullptr);
}

// The nearest container (walking out from the control's own) that can hold widgets and
// whose rectangle holds the control's whole rectangle, so nothing of it is cut off.
QWidget* ContentArea::parentFor(const LayoutEntry& e)
{
    const LayoutEntry* c = WindowLayout::find(e.container);
    int panel = e.panel;
    while (c) {
        if (holdsControls(c->kind) && (c->rect.contains(e.rect) || c->kind == K::PagePanel))
            break;
        if (c->container == QLatin1StringView("TabPanel2"))
            panel = c->panel;
        c = WindowLayout::find(c->container);
    }
    QWidget* out = this;
    if (c) {
        QWidget* w = m_widgets.value(c->name);
        if (c->kind == K::PagePanel)
            out = m_pages->widget(e.page);
        else if (c->kind == K::TabPanel)
            out = static_cast<InnerTabPanel*>(w)->panel(panel);
        else
            out = w;
    }
    return out;
}

void ContentArea::applyGeometry()
{
    for (QWidget* w : m_order) {
        const LayoutEntry* e = m_entries.value(w);
        QRect r = m_rects.value(e->name);
        // Positions are relative to the parent, whose place is known in content terms.
        QWidget* parent = w->parentWidget();
        QPoint origin;
        for (QWidget* p = parent; p && p != this; p = p->parentWidget()) {
            if (const LayoutEntry* pe = m_entries.value(p, nullptr)) {
                origin = m_rects.value(pe->name).topLeft();
                break;
            }
        }
        w->setGeometry(r.translated(-origin));
    }
    coverLabels();
    fitCaptions();
}

// A caption that would be cut off by its control's width (a check box or label the
// reflow trimmed, a title a little wider than its label) is shown in a smaller font until
// it fits, down to a smallest size; a single-line label that still does not fit is drawn
// shortened (CaptionLabel), a wrapping one shrinks until its lines fit its height.
void ContentArea::fitCaptions()
{
    constexpr int smallest = 9;
    constexpr int smallestWrapped = 8;
    for (QWidget* w : m_order) {
        const LayoutEntry* e = m_entries.value(w);
        auto* label = qobject_cast<QLabel*>(w);
        if (!(label || qobject_cast<QAbstractButton*>(w)) || m_covered.contains(w))
            continue;
        QFont font = WidgetFactory::font(e->font);
        w->setFont(font);
        if (label && label->wordWrap()) {
            while (label->heightForWidth(label->width()) > label->height() &&
                   font.pixelSize() > smallestWrapped) {
                font.setPixelSize(font.pixelSize() - 1);
                label->setFont(font);
            }
            continue;
        }
        while (w->sizeHint().width() > w->width() && font.pixelSize() > smallest) {
            font.setPixelSize(font.pixelSize() - 1);
            w->setFont(font);
        }
    }
}

// A label laid over an earlier label hides it: it paints the background under its own
// text, except where it reaches over a control that takes clicks, whose border stays whole.
void ContentArea::coverLabels()
{
    for (size_t i = 0; i < m_order.size(); ++i) {
        const LayoutEntry* upper = m_entries.value(m_order[i]);
        if (upper->kind != K::Label)
            continue;
        bool covers = false;
        QRegion shown(m_rects.value(upper->name));
        for (size_t j = 0; j < m_order.size(); ++j) {
            const LayoutEntry* other = m_entries.value(m_order[j]);
            if (m_order[j]->parentWidget() != m_order[i]->parentWidget())
                continue;
            const QRect r = m_rects.value(other->name);
            if (j < i && other->kind == K::Label && r.intersects(m_rects.value(upper->name)))
                covers = true;
            if (LayoutGeometry::takesClicks(*other))
                shown -= r;
        }
        if (!covers)
            continue;
        for (size_t j = 0; j < i; ++j) {
            const LayoutEntry* other = m_entries.value(m_order[j]);
            if (other->kind == K::Label &&
                m_rects.value(upper->name).contains(m_rects.value(other->name)))
                m_covered.insert(m_order[j]);
        }
        m_order[i]->setAutoFillBackground(true);
        m_order[i]->setMask(shown.translated(-m_rects.value(upper->name).topLeft()));
    }
}

void ContentArea::resizeEvent(QResizeEvent* event)
{
    const bool resized = event->oldSize().isValid() && event->oldSize() != event->size();
    if (resized && isVisible())
        m_arrangement = LayoutGeometry::Arrangement::Reflowed;
    m_rects = LayoutGeometry::compute(size(), m_arrangement);
    applyGeometry();
    if (m_arrangement == LayoutGeometry::Arrangement::Reflowed)
        Q_EMIT reflowed();
}

void ContentArea::setTabOrders()
{
    for (int page = 0; page < WindowLayout::pageCount; ++page) {
        const QStringList& order = WindowLayout::keyboardOrder(page);
        QSet<QString> listed(order.begin(), order.end());
        // Controls of the page that the order leaves out are not reached by the Tab key.
        for (QWidget* w : m_order) {
            const LayoutEntry* e = m_entries.value(w);
            if (e->page == page && !listed.contains(e->name) && w->focusPolicy() != Qt::NoFocus)
                w->setFocusPolicy(Qt::ClickFocus);
        }
        QWidget* previous = nullptr;
        for (const QString& name : order) {
            QWidget* w = m_widgets.value(name);
            if (w->focusPolicy() == Qt::ClickFocus || w->focusPolicy() == Qt::NoFocus)
                w->setFocusPolicy(Qt::StrongFocus);
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

}  // namespace qrvn
