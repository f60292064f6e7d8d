/*
 * Reads the page's controls once into plain values, so the worker never has to touch a control.
 */
#include "optimizer/OptimizerSnapshot.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"

#include <cmath>

namespace qrvn {

OptimizerSnapshot optimizerSnapshotOf(const ControlModel& controls)
{
    namespace cn = controlname;
    OptimizerSnapshot snapshot;
    snapshot.msavein = controls.text(cn::savein1).text().trimmed();
    bool numeric = false;
    const double level = controls.popup(cn::compressionlevel1).selectedText().toDouble(&numeric);
    // Text such as "nan" or "inf" can parse as a number but has no integer value, hence the finite
    // test. "6.9" gives 6.
    snapshot.mquality = numeric && std::isfinite(level) ? qint64(std::trunc(level)) : 0;
    snapshot.mpdfversionnumber1 = controls.popup(cn::pdfversionnumber1).selectedIndex();
    snapshot.mretaindate = controls.checkBox(cn::retaindates).isChecked();
    return snapshot;
}

}  // namespace qrvn
