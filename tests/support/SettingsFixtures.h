#pragma once

#include "engine/context/OutputModeHelpers.h"
#include "mainwindow/ControlModel.h"
#include "merge/MergeFileName.h"
#include "settings/SettingsFollowUps.h"

#include <memory>

namespace qrvn::test {

// The follow-up routines of the output modes and the merger, on `controls`, as the window
// hands them to the settings store (no before-save step).
inline SettingsFollowUps followUpsOf(ControlModel& controls)
{
    return {[&controls] { changefilenamebasedonimageformat(controls); },
            [&controls] { checkcolorformat(controls); },
            [&controls] { mergecheckext(controls); },
            {}};
}

inline std::unique_ptr<ControlModel> mainWindowControls()
{
    return std::unique_ptr<ControlModel>(ControlModel::createMainWindow());
}

}  // namespace qrvn::test
