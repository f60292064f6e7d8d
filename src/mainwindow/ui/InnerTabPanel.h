#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

class QTabBar;

namespace qrvn {

// A panel with tabs of its own inside a page. Every panel covers the whole panel area,
// so controls placed on it use the panel area's own coordinates; the tabs run across the
// top above them. Only the chosen panel shows.
class InnerTabPanel : public QWidget
{
    Q_OBJECT
public:
    InnerTabPanel(const QStringList& captions, QWidget* parent = nullptr);

    QWidget* panel(int index) const { return m_panels.at(size_t(index)); }
    int count() const { return int(m_panels.size()); }
    int currentIndex() const;
    void setCurrentIndex(int index);
    QTabBar* tabBar() const { return m_tabs; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void show(int index);

    QTabBar* m_tabs;
    std::vector<QWidget*> m_panels;
};

}  // namespace qrvn
