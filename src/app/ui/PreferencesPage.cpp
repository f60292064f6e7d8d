/*
 * Handles the page's buttons by name and filters the events of the four offset fields and the
 * watermark viewer. A picked file and a dropped one meet in storeWatermark, which changes the
 * shown picture only after the store has succeeded. In the event filter, line edits go to the key
 * check and the viewer to the drag check; a true result from either ends the event there.
 */
#include "app/ui/PreferencesPage.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/ui/ColorSwatch.h"
#include "mainwindow/ui/DialogService.h"
#include "mainwindow/ui/MainWindow.h"
#include "settings/PreferencesBehaviour.h"
#include "settings/WatermarkStore.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>

namespace qrvn {

namespace {

namespace cn = controlname;
using namespace Qt::StringLiterals;

const QString CaptionSwatch = u"textcaptioncolor"_s;
const QString WatermarkViewer = u"watermarkpic"_s;

// The key as the filter reads it: the control keys by their character codes, any other
// key by its text; a null character for a key that types nothing.
QChar typedKey(const QKeyEvent& key)
{
    // Qt gives the arrow keys no text, so without these cases they would become the null
    // character, which offsetKeyFilter refuses.
    switch (key.key()) {
    case Qt::Key_Backspace:
        return QChar(8);
    case Qt::Key_Left:
        return QChar(28);
    case Qt::Key_Right:
        return QChar(29);
    case Qt::Key_Up:
        return QChar(30);
    case Qt::Key_Down:
        return QChar(31);
    case Qt::Key_Delete:
        return QChar(127);
    default:
        // A key such as F5 has no text and gives the null character; front() must not be called on
        // an empty string.
        return key.text().isEmpty() ? QChar() : key.text().front();
    }
}

// Keys that are no typing: modifiers alone, focus moves and shortcuts.
bool passesUnfiltered(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        // Ctrl+C passes here, while Shift+A goes on to the filter, since Shift and Alt are not
        // tested.
        return (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
    }
}

}  // namespace

PreferencesPage::PreferencesPage(MainWindow& window, DialogService& dialogs,
                                 PreferencesBehaviour& behaviour, QObject* parent)
    : QObject(parent), m_window(window), m_dialogs(dialogs), m_behaviour(behaviour)
{
    connect(&m_window, &MainWindow::buttonPressed, this, [this](const QString& name) {
        if (name == cn::fontcolorbtn || name == CaptionSwatch)
            pickCaptionColour();
        else if (name == u"selectwatermarkbtn")
            selectwatermarkbtn_Pressed();
        else if (name == u"NSButtonControlMBS1")
            clearWatermark();
    });
    // The window must already hold these controls and the viewer, because the returned pointers
    // are used directly.
    for (QLatin1StringView name :
         {cn::textxalignment, cn::textyalignment, cn::watermarkxalignment, cn::watermarkyalignment})
        m_window.widget(name)->installEventFilter(this);
    QWidget* viewer = m_window.widget(WatermarkViewer);
    viewer->setAcceptDrops(true);
    viewer->installEventFilter(this);
    // A drop can come from the window through this handler or as an event through
    // viewerDragFilter; both end in watermarkpic_DropObject.
    m_window.setDropHandler(WatermarkViewer,
                            [this](const QStringList& paths) { watermarkpic_DropObject(paths); });
}

void PreferencesPage::pickCaptionColour()
{
    // The cast relies on the control of this name being a ColorSwatch.
    auto* swatch = static_cast<ColorSwatch*>(m_window.widget(CaptionSwatch));
    const std::optional<QColor> chosen =
        m_dialogs.colour(&m_window, u"Please Pick the Text Color"_s, swatch->fill());
    if (chosen) {
        m_behaviour.setCaptionColour(*chosen);
        // After the components, which fill the swatch opaque: the choice shows as made.
        swatch->setFill(*chosen);
    }
    m_window.controls().setFocus(cn::fontcolorbtn);
}

void PreferencesPage::selectwatermarkbtn_Pressed()
{
    const QString file =
        m_dialogs.openFile(&m_window, u"Select PNG Watermark Picture"_s, u"PNG Pictures (*.png)"_s);
    if (!file.isEmpty())
        storeWatermark(file);
}

void PreferencesPage::watermarkpic_DropObject(const QStringList& paths)
{
    // The emptiness test must come first, as first() needs an element. Only drops go through
    // acceptsDrop; a file picked in the dialog goes straight to the store.
    if (!paths.isEmpty() && WatermarkStore::acceptsDrop(paths.first()))
        storeWatermark(paths.first());
}

void PreferencesPage::clearWatermark()
{
    QString error;
    const bool cleared = WatermarkStore::clear(error);
    // The viewer is emptied whether or not the removal succeeded; a failure is reported
    // afterwards.
    m_window.setWatermark(QImage());
    if (!cleared)
        m_dialogs.message(&m_window, u"The stored watermark cannot be removed: %1"_s.arg(error));
}

void PreferencesPage::storeWatermark(const QString& file)
{
    QString error;
    const QImage picture = WatermarkStore::store(file, error);
    // A null picture is the sign of failure, and `error` then holds the text to show.
    if (picture.isNull()) {
        m_dialogs.message(&m_window, u"The watermark is not changed: %1"_s.arg(error));
        return;
    }
    m_window.setWatermark(picture);
}

bool PreferencesPage::eventFilter(QObject* watched, QEvent* event)
{
    // The type alone identifies the offset fields, since they are the only line edits this filter
    // is installed on. Another QLineEdit given this filter would fall under the offset rules too.
    if (auto* field = qobject_cast<QLineEdit*>(watched))
        return offsetKeyFilter(field, event) || QObject::eventFilter(watched, event);
    if (watched == m_window.widget(WatermarkViewer))
        return viewerDragFilter(event) || QObject::eventFilter(watched, event);
    return QObject::eventFilter(watched, event);
}

// True when a typed key is refused (the field never sees it).
bool PreferencesPage::offsetKeyFilter(QLineEdit* field, QEvent* event) const
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (passesUnfiltered(*key))
        return false;
    const QChar typed = typedKey(*key);
    // Typed text replaces the selection and lands at its start. With "345" selected in "12345" the
    // position is 2, even if the cursor stands at 5.
    const qsizetype start =
        field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    // The null character is refused first, without asking the behaviour's rule.
    return typed.isNull() || PreferencesBehaviour::refusesOffsetKey(typed, field->text(), start);
}

bool PreferencesPage::viewerDragFilter(QEvent* event)
{
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove &&
        event->type() != QEvent::Drop)
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData()->hasUrls())
        return false;
    // A drag with any kind of URL is accepted while it hovers; whether its item can be used is
    // decided at the drop.
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
        // Only the first item counts; one that is no file ends the drop.
        const QUrl first = drop->mimeData()->urls().value(0);
        // For an empty list value(0) gives an empty QUrl, which is not a local file.
        if (first.isLocalFile())
            watermarkpic_DropObject({first.toLocalFile()});
    }
    return true;
}

}  // namespace qrvn
