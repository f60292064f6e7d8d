/*
 * Shows one of several overlapping panels, chosen with a tab bar that lies above them. The
 * constructor makes one tab and one panel for each caption, so both share an index. A change of
 * tab, by hand or by setCurrentIndex(), signals show(), which hides the other panels.
 */
#include "mainwindow/ui/InnerTabPanel.h"

#include "mainwindow/ui/WidgetFactory.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include <algorithm>

namespace qrvn {

namespace {

// A panel draws the panel frame under the tabs.
class FramedPanel : public QWidget
{
public:
    FramedPanel(QTabBar* tabs, QWidget* parent) : QWidget(parent), m_tabs(tabs) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QStyleOptionTabWidgetFrame option;
        option.initFrom(this);
        // The panels start at the origin of the tab bar's parent, so its position holds here too.
        // The frame begins on the tabs' last pixel row, which leaves no gap.
        const int top = m_tabs->geometry().bottom();
        option.rect = rect().adjusted(0, top, 0, 0);
        option.tabBarSize = m_tabs->size();
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &p, this);
    }

private:
    QTabBar* m_tabs;
};

}  // namespace

InnerTabPanel::InnerTabPanel(const QStringList& captions, QWidget* parent)
    : QWidget(parent), m_tabs(new QTabBar(this))
{
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setFocusPolicy(Qt::NoFocus);
    for (const QString& caption : captions) {
        m_tabs->addTab(WidgetFactory::buttonCaption(caption));
        auto* p = new FramedPanel(m_tabs, this);
        p->setObjectName(QStringLiteral("panel%1").arg(m_panels.size()));
        m_panels.push_back(p);
    }
    m_tabs->raise();
    connect(m_tabs, &QTabBar::currentChanged, this, &InnerTabPanel::show);
    // The signal was connected after the tabs were added, so the first panel is chosen by hand.
    show(0);
}

int InnerTabPanel::currentIndex() const
{
    return m_tabs->currentIndex();
}

void InnerTabPanel::setCurrentIndex(int index)
{
    m_tabs->setCurrentIndex(index);
}

void InnerTabPanel::show(int index)
{
    for (int i = 0; i < count(); ++i)
        m_panels[size_t(i)]->setVisible(i == index);
}

void InnerTabPanel::resizeEvent(QResizeEvent*)
{
    const QSize hint = m_tabs->sizeHint();
    // The tabs end where the panel's first row of controls may begin.
    constexpr int tabsBottom = 36;
    // A hint of 200 x 30 in a width of 400 gives x = 100 and y = 6.
    m_tabs->setGeometry((width() - hint.width()) / 2, std::max(0, tabsBottom - hint.height()),
                        hint.width(), hint.height());
    for (QWidget* p : m_panels)
        p->setGeometry(rect());
}

}  // namespace qrvn
