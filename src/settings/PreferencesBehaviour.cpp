/*
 * Wires the preference controls to each other through their change signals and holds the rules
 * that other code can also apply directly. Slider changes reach their fields at once, while text
 * typed in the editable fields is only noted in m_pending and handed to the sliders by the timer's
 * tick. The constructor makes the connections and starts the timer. The static functions keep no
 * state and work from the values passed in or the controls' current ones.
 */
#include "settings/PreferencesBehaviour.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/LeadingNumber.h"

#include <QColor>

namespace qrvn {

namespace {

namespace cn = controlname;

constexpr int FirstArchivalVersionRow = 6;  // "PDF/X-4", then every "PDF/A" row

}  // namespace

PreferencesBehaviour::PreferencesBehaviour(ControlModel& controls, QObject* parent)
    : QObject(parent), m_controls(controls)
{
    coupleEditable(cn::percentage, cn::percentageslider);
    coupleEditable(cn::quality, cn::qualityslider);
    coupleEditable(cn::cquality, cn::ctiffjpgquality);

    // Neither of these two lambdas uses this object and both are tied to the controls, so this
    // coupling lasts as long as the controls do.
    TextControl& captionField = controls.text(cn::texttransparency);
    RangeControl& captionSlider = controls.range(cn::texttransparencyslider);
    connect(&captionSlider, &RangeControl::valueChanged, &captionField,
            [&captionField](qint64 value) { captionField.setText(QString::number(value)); });
    connect(&captionField, &TextControl::textChanged, &captionSlider,
            [&captionSlider](const QString& text) { captionSlider.setValue(leadingNumber(text)); });

    // One way only: text set in this field does not move the slider. The field is written before
    // the signal, so a receiver already finds the new text.
    TextControl& watermarkField = controls.text(cn::watermarktransparency);
    connect(&controls.range(cn::watermarktransparencyslider), &RangeControl::valueChanged, this,
            [this, &watermarkField](qint64 value) {
                watermarkField.setText(QString::number(value));
                Q_EMIT watermarkPreviewChanged();
            });

    const auto masks = [this] { applyPasswordMasks(m_controls); };
    connect(&controls.checkBox(cn::showuserpassword), &CheckBoxControl::checkedChanged, this,
            masks);
    connect(&controls.checkBox(cn::showmasterpassword), &CheckBoxControl::checkedChanged, this,
            masks);
    connect(&controls.popup(cn::pdfversionnumber), &PopupControl::selectedIndexChanged, this,
            [this] { applyPdfVersionRule(m_controls); });

    m_timer.setObjectName(QStringLiteral("perquatimer"));
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &PreferencesBehaviour::perquatimer_Action);
    m_timer.start();
}

void PreferencesBehaviour::coupleEditable(const QString& fieldName, const QString& sliderName)
{
    TextControl& field = m_controls.text(fieldName);
    RangeControl& slider = m_controls.range(sliderName);
    // Typing only records the field's name. Moving the slider at each keystroke would write its
    // value back over a half-typed number.
    connect(&field, &TextControl::textChanged, this,
            [this, fieldName] { m_pending.insert(fieldName); });
    // Runs after the field's own handler above when the write-back changes the text, so
    // the field shows the slider's value and has nothing pending.
    connect(&slider, &RangeControl::valueChanged, this, [this, &field, fieldName](qint64 value) {
        field.setText(QString::number(value));
        m_pending.remove(fieldName);
    });
}

void PreferencesBehaviour::perquatimer_Action()
{
    // These pairs must match the coupleEditable calls in the constructor. A field coupled there
    // but absent here would stay pending and its typed value would not reach the slider.
    const struct
    {
        QLatin1StringView field;
        QLatin1StringView slider;
    } pairs[] = {{cn::percentage, cn::percentageslider},
                 {cn::quality, cn::qualityslider},
                 {cn::cquality, cn::ctiffjpgquality}};
    for (const auto& pair : pairs) {
        if (!m_pending.contains(pair.field))
            continue;
        // Taken off here rather than left to the slider's handler, which runs only when the slider
        // signals a change. A field whose number the slider already holds would otherwise stay
        // pending.
        m_pending.remove(pair.field);
        m_controls.range(pair.slider).setValue(leadingNumber(m_controls.text(pair.field).text()));
    }
}

void PreferencesBehaviour::setCaptionColour(const QColor& colour)
{
    // A colour picked in another model, such as HSV, is converted first, so the three sliders get
    // red, green and blue from 0 to 255.
    const QColor rgb = colour.toRgb();
    m_controls.range(cn::mtextred).setValue(rgb.red());
    m_controls.range(cn::mtextgreen).setValue(rgb.green());
    m_controls.range(cn::mtextblue).setValue(rgb.blue());
}

bool PreferencesBehaviour::refusesOffsetKey(QChar key, const QString& text,
                                            qsizetype selectionStart)
{
    // Control codes are let through first, because the character test below would refuse them.
    const char16_t code = key.unicode();
    if (code == 8 || code == 28 || code == 29 || code == 30 || code == 127)
        return false;
    if (!QStringLiteral("0123456789.-").contains(key))
        return true;
    if (key == u'.')
        return text.contains(u'.');
    // With "12" in the field, "-" passes with the caret at 0 and is refused at 2. The whole text
    // is searched, selected part included.
    if (key == u'-')
        return text.contains(u'-') || selectionStart != 0;
    return false;
}

void PreferencesBehaviour::applyPdfVersionRule(ControlModel& controls)
{
    // No selected row is a negative index and also returns here. The rule works in one direction:
    // going back to an earlier version does not restore the permissions or the password option.
    if (controls.popup(cn::pdfversionnumber).selectedIndex() < FirstArchivalVersionRow)
        return;
    controls.checkBox(cn::allowcopy).setChecked(true);
    controls.checkBox(cn::allowprint).setChecked(true);
    controls.popup(cn::pdfpasswordoptions).setSelectedIndex(0);
}

// Both masks are worked out afresh from their boxes, so one call serves either box and repeating
// it does no harm.
void PreferencesBehaviour::applyPasswordMasks(ControlModel& controls)
{
    controls.text(cn::pdfmasterpassword)
        .setMasked(!controls.checkBox(cn::showmasterpassword).isChecked());
    controls.text(cn::pdfuserpassword)
        .setMasked(!controls.checkBox(cn::showuserpassword).isChecked());
}

}  // namespace qrvn
