#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace qrvn {

// Lets a folder field take drops: a drag whose first item is a local file or folder is
// accepted, and its drop hands that first item's path to the handler; further items are
// ignored, a drag without a local file is left to the field. A child of the field, so it
// lives as long as the field. Main thread.
class FolderDropTarget : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QString& path)>;
    static void install(QWidget* field, Handler dropped);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FolderDropTarget(QWidget* field, Handler dropped);

    Handler m_dropped;
};

}  // namespace qrvn
