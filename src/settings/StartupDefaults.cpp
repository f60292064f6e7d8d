#include "settings/StartupDefaults.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "platform/system/WorkingFolder.h"
#include "settings/PreferencesBehaviour.h"

namespace qrvn {

namespace {

using namespace Qt::StringLiterals;
namespace cn = controlname;

void textWhenBlank(ControlModel& controls, QLatin1StringView name, const QString& text)
{
    TextControl& field = controls.text(name);
    if (field.text().trimmed().isEmpty())
        field.setText(text);
}

void textWhenEmpty(ControlModel& controls, QLatin1StringView name, const QString& text)
{
    TextControl& field = controls.text(name);
    if (field.text().isEmpty())
        field.setText(text);
}

void rowWhenNone(ControlModel& controls, QLatin1StringView name, int row)
{
    PopupControl& popup = controls.popup(name);
    if (popup.selectedIndex() < 0)
        popup.setSelectedIndex(row);
}

// A field that reads exactly "0" and its slider take `value`.
void valueWhenZero(ControlModel& controls, QLatin1StringView field, QLatin1StringView slider,
                   int value)
{
    if (controls.text(field).text() != u"0"_s)
        return;
    controls.text(field).setText(QString::number(value));
    controls.range(slider).setValue(value);
}

}  // namespace

void applyStartupDefaults(ControlModel& controls, const SettingsFollowUps& followUps)
{
    platform::WorkingFolder::ensure();

    const QString datePattern = u"{YYYY}{MM}{DD}{HH}{NN}{SS}"_s;
    textWhenBlank(controls, cn::startno, u"1"_s);
    textWhenBlank(controls, cn::filenameformat, u"{Filename}"_s);
    textWhenBlank(controls, cn::dateformat, datePattern);
    textWhenBlank(controls, cn::dateformat2, datePattern);
    rowWhenNone(controls, cn::filecase, 0);
    rowWhenNone(controls, cn::noofdigits, 3);
    rowWhenNone(controls, cn::datetouse1, 0);
    rowWhenNone(controls, cn::datetouse2, 0);
    for (QLatin1StringView name :
         {cn::watermarkalignment, cn::textalignment, cn::watermarkresizeto, cn::imageformat,
          cn::colorformat, cn::bwformat, cn::resizingmethod, cn::papersize, cn::dotperinch,
          cn::textappearon, cn::tiffcompression, cn::pdfcompressionlevel, cn::textsize,
          cn::zoomfactor})
        rowWhenNone(controls, name, 0);
    rowWhenNone(controls, cn::zeropadding, 3);
    textWhenEmpty(controls, cn::picwidth, u"0"_s);
    textWhenEmpty(controls, cn::picheight, u"0"_s);
    // "PDF/A 1a", which the permission rule right after then applies to.
    rowWhenNone(controls, cn::pdfversionnumber, 7);
    valueWhenZero(controls, cn::quality, cn::qualityslider, 75);
    PreferencesBehaviour::applyPdfVersionRule(controls);
    rowWhenNone(controls, cn::batesalignment, 0);
    rowWhenNone(controls, cn::batesnoofdigits, 3);
    rowWhenNone(controls, cn::batespagemanipulation, 0);
    rowWhenNone(controls, cn::batesfontsize, 0);
    rowWhenNone(controls, cn::batesfonttype, 0);
    rowWhenNone(controls, cn::compressionlevel1, 0);
    rowWhenNone(controls, cn::pdfversionnumber1, 0);
    valueWhenZero(controls, cn::percentage, cn::percentageslider, 100);

    SettingsFollowUps::run(followUps.changefilenamebasedonimageformat);
    SettingsFollowUps::run(followUps.mergecheckext);
    PreferencesBehaviour::applyPasswordMasks(controls);
    SettingsFollowUps::run(followUps.checkcolorformat);
}

}  // namespace qrvn
