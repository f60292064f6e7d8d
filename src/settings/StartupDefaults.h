#pragma once

#include "settings/SettingsFollowUps.h"

namespace qrvn {

class ControlModel;

// The closing phase of the start-up restore: makes sure the working folder exists, gives
// the controls a restore left blank or without a row their defaults (and "quality" "0"
// and "percentage" "0" usable values), applies the PDF/X and PDF/A permission rule, then
// runs the follow-ups (the combined-output name, the merged-output name, the password
// masks, the custom-format menus). Writes nothing to the preferences. Main thread.
void applyStartupDefaults(ControlModel& controls, const SettingsFollowUps& followUps);

}  // namespace qrvn
