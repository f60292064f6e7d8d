#pragma once

#include "mainwindow/LayoutGeometry.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <vector>

class QStackedWidget;

namespace qrvn {

class ControlModel;
struct LayoutEntry;

// The window's content: every control of the layout as a widget, created in the layout's
// order (so later ones lie above earlier ones), each bound to its control of the model
// where the model has one. Geometry is LayoutGeometry's for the content size, applied
// with setGeometry on every resize; no QLayout moves what the layout places. The first
// resize after the content was shown switches to the reflowed arrangement for good.
class ContentArea : public QWidget
{
    Q_OBJECT
public:
    ContentArea(ControlModel& controls, QWidget* parent = nullptr);

    // The widget of the control named `name`, nullptr for none.
    QWidget* widget(const QString& name) const { return m_widgets.value(name, nullptr); }
    // The layout entry the widget was made from, nullptr for a widget not made here.
    const LayoutEntry* entry(const QWidget* widget) const;
    // Every widget made here, in creation order.
    const std::vector<QWidget*>& widgets() const { return m_order; }
    QStackedWidget* pages() const { return m_pages; }

    LayoutGeometry::Arrangement arrangement() const { return m_arrangement; }
    // Where a control stands, in content coordinates.
    QRect rectOf(const QString& name) const { return m_rects.value(name); }

Q_SIGNALS:
    // The reflowed arrangement was applied (every resize from the first one on).
    void reflowed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* parentFor(const LayoutEntry& entry);
    void applyGeometry();
    void coverLabels();
    void fitCaptions();
    void setTabOrders();

    QHash<QString, QWidget*> m_widgets;
    QHash<const QWidget*, const LayoutEntry*> m_entries;
    std::vector<QWidget*> m_order;
    // Labels that a later label lies over whole.
    QSet<const QWidget*> m_covered;
    QHash<QString, QRect> m_rects;
    QStackedWidget* m_pages = nullptr;
    LayoutGeometry::Arrangement m_arrangement = LayoutGeometry::Arrangement::AsLaidOut;
};

}  // namespace qrvn
