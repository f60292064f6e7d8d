/*
 * Copies the automator page's controls into a plain value that the worker can read without
 * touching the controls. Folder texts are trimmed but otherwise taken as they stand.
 */
#include "automator/AutomatorSnapshot.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/Controls.h"

namespace qrvn {

namespace cn = controlname;

AutomatorSnapshot AutomatorSnapshot::fromControls(const ControlModel& controls)
{
    AutomatorSnapshot s;
    s.adpi = controls.popup(cn::autoDPI).selectedText();
    s.atiffcompression = controls.popup(cn::AutoTIFFCompression).selectedText().trimmed();
    s.a48bitcolor = controls.checkBox(cn::Auto48BitColor).isChecked();
    // Text that is not a whole number gives 0; the worker later limits the value to 0 to 100.
    s.aquality = controls.text(cn::cquality).text().trimmed().toLongLong();
    s.asplit = controls.checkBox(cn::Autosplit).isChecked();
    s.ahotfolder = controls.text(cn::AutoHotFolder).text().trimmed();
    s.aafterprocessing = controls.popup(cn::AutoAfterProcessing).selectedIndex();
    s.amovefolder = controls.text(cn::autoMovetoFolder).text().trimmed();
    s.asavein = controls.text(cn::autosavein).text().trimmed();
    // This needs ahotfolder to have been filled in above.
    if (s.asavein.isEmpty())
        s.asavein = s.ahotfolder;
    return s;
}

}  // namespace qrvn
