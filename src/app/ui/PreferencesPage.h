#pragma once

#include <QObject>

class QLineEdit;

namespace qrvn {

class DialogService;
class MainWindow;
class PreferencesBehaviour;

// The "Preferences" page's handlers that need the window and its dialogs: the caption
// colour panel ("Select Color" and the swatch), the key filter of the four offset fields,
// and the watermark picture picked, dropped on its viewer or cleared. What they change
// goes through the control model, PreferencesBehaviour and WatermarkStore; nothing here is
// saved before the next save of the settings.
//
// One per window, on the main thread, made with the shell; the window, the dialogs and
// the behaviour outlive it. A watermark that cannot be stored is reported in a message
// box and leaves the earlier one in place.
class PreferencesPage : public QObject
{
    Q_OBJECT
public:
    PreferencesPage(MainWindow& window, DialogService& dialogs, PreferencesBehaviour& behaviour,
                    QObject* parent = nullptr);

    // The colour panel, opened at the caption swatch's colour: a chosen colour becomes the
    // caption colour and the swatch's fill (its alpha shows there only); either way the
    // focus then goes to "fontcolorbtn".
    void pickCaptionColour();
    // "Select PNG Watermark": one PNG file becomes the stored watermark, shown and stamped.
    void selectwatermarkbtn_Pressed();
    // A drop on the watermark viewer: the first item, when it is a readable ".png" file
    // (any case), becomes the stored watermark; anything else is ignored.
    void watermarkpic_DropObject(const QStringList& paths);
    // "Clear Watermark": the stored picture is removed and the viewer emptied.
    void clearWatermark();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void storeWatermark(const QString& file);
    bool offsetKeyFilter(QLineEdit* field, QEvent* event) const;
    bool viewerDragFilter(QEvent* event);

    MainWindow& m_window;
    DialogService& m_dialogs;
    PreferencesBehaviour& m_behaviour;
};

}  // namespace qrvn
