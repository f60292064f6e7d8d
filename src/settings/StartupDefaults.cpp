/*
 * Completes the controls after a restore in one fixed pass: the working folder first, then texts,
 * menu rows and the two slider values, and the follow-ups at the end. Each default is conditional,
 * so a value that was restored stays. The two local helpers fill texts and differ in whether
 * spaces count as content. The follow-ups come last because they work on controls that must
 * already hold their final values.
 */
#include "settings/StartupDefaults.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "platform/system/WorkingFolder.h"
#include "settings/PreferencesBehaviour.h"
#include "settings/SettingValues.h"

namespace qrvn {

namespace {

using namespace Qt::StringLiterals;
namespace cn = controlname;

// Spaces count as blank here: a restored "  " in `startno` becomes "1". The trimmed copy is only
// tested, so " 5 " stays with its spaces.
void textWhenBlank(ControlModel& controls, QLatin1StringView name, const QString& text)
{
    TextControl& field = controls.text(name);
    if (field.text().trimmed().isEmpty())
        field.setText(text);
}

// Stricter than textWhenBlank(): a text of spaces counts as set and is kept.
void textWhenEmpty(ControlModel& controls, QLatin1StringView name, const QString& text)
{
    TextControl& field = controls.text(name);
    if (field.text().isEmpty())
        field.setText(text);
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
    selectRowWhenNone(controls, cn::filecase, 0);
    // Rows count from 0, so 3 selects the fourth entry.
    selectRowWhenNone(controls, cn::noofdigits, 3);
    selectRowWhenNone(controls, cn::datetouse1, 0);
    selectRowWhenNone(controls, cn::datetouse2, 0);
    for (QLatin1StringView name :
         {cn::watermarkalignment, cn::textalignment, cn::watermarkresizeto, cn::imageformat,
          cn::colorformat, cn::bwformat, cn::resizingmethod, cn::papersize, cn::dotperinch,
          cn::textappearon, cn::tiffcompression, cn::pdfcompressionlevel, cn::textsize,
          cn::zoomfactor})
        selectRowWhenNone(controls, name, 0);
    selectRowWhenNone(controls, cn::zeropadding, 3);
    textWhenEmpty(controls, cn::picwidth, u"0"_s);
    textWhenEmpty(controls, cn::picheight, u"0"_s);
    // "PDF/A 1a", which the permission rule right after then applies to.
    selectRowWhenNone(controls, cn::pdfversionnumber, 7);
    setValueWhenZero(controls, cn::quality, cn::qualityslider, 75);
    PreferencesBehaviour::applyPdfVersionRule(controls);
    selectRowWhenNone(controls, cn::batesalignment, 0);
    selectRowWhenNone(controls, cn::batesnoofdigits, 3);
    selectRowWhenNone(controls, cn::batespagemanipulation, 0);
    selectRowWhenNone(controls, cn::batesfontsize, 0);
    selectRowWhenNone(controls, cn::batesfonttype, 0);
    selectRowWhenNone(controls, cn::compressionlevel1, 0);
    selectRowWhenNone(controls, cn::pdfversionnumber1, 0);
    setValueWhenZero(controls, cn::percentage, cn::percentageslider, 100);

    // Runs after the loop above has given `imageformat` a row, so the name follow-ups do not meet
    // a menu without one.
    SettingsFollowUps::run(followUps.changefilenamebasedonimageformat);
    SettingsFollowUps::run(followUps.mergecheckext);
    PreferencesBehaviour::applyPasswordMasks(controls);
    SettingsFollowUps::run(followUps.checkcolorformat);
}

}  // namespace qrvn
