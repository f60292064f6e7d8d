#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class QColor;

namespace qrvn {

class ControlModel;

// How the controls of the "Preferences" page (and the automator's quality pair) act on
// each other, on the model alone so the window only binds widgets to it. Main thread.
//
// Sliders and their fields: a slider's change shows its value in its field at once; the
// read-only caption transparency field moves its slider at once; the editable fields
// (percentage, quality, cquality) move their sliders at the 500 ms tick of `perquatimer`,
// and also whenever followFields() is called, which the settings store and the window's
// Start do first, so a value typed just before a save or a Start is the one used.
// Password fields are masked exactly while their "Show" box is off; a PDF/X or PDF/A
// version turns the copy and print permissions on and the password option to "None".
class PreferencesBehaviour : public QObject
{
    Q_OBJECT
public:
    // Connects to `controls`, which must outlive this object, and starts the timer.
    explicit PreferencesBehaviour(ControlModel& controls, QObject* parent = nullptr);

    // The timer's tick: every editable field changed since its slider last followed it
    // moves the slider to the field's number (its leading number, 0 for none). A slider
    // that then moves writes its value back, so a typed "abc" becomes "0".
    void perquatimer_Action();
    // The same as a tick, now.
    void followFields() { perquatimer_Action(); }
    QTimer& perquatimer() { return m_timer; }

    // The colour chosen in the colour panel: the caption colour's components. Its alpha
    // is not kept.
    void setCaptionColour(const QColor& colour);

    // The key filter of the four offset fields: true when the typed `key` (one character,
    // or a control key's code as a character) is refused in a field holding `text` whose
    // selection or caret starts at `selectionStart`. Digits, ".", "-", backspace (8), the
    // left, right and up arrows (28 to 30) and delete (127) may pass; one "." and one "-"
    // per field, the "-" at the start only.
    static bool refusesOffsetKey(QChar key, const QString& text, qsizetype selectionStart);

    // The rules the loaders also apply after they have set controls.
    static void applyPdfVersionRule(ControlModel& controls);
    static void applyPasswordMasks(ControlModel& controls);

Q_SIGNALS:
    // The watermark transparency slider moved: the preview is drawn again.
    void watermarkPreviewChanged();

private:
    void coupleEditable(const QString& field, const QString& slider);

    ControlModel& m_controls;
    QTimer m_timer;
    // Editable fields typed into since their slider last followed them.
    QSet<QString> m_pending;
};

}  // namespace qrvn
