#pragma once

#include <functional>

namespace qrvn {

// Routines of the subsystems above the settings store that it runs after it has set
// controls (the restore, a loaded profile) or before it reads them (a save, a written
// profile). They belong to the output modes and the merger, so the owner of the window
// hands them in; a routine left empty is skipped. Main thread only.
struct SettingsFollowUps
{
    // The combined-output name in "combinefilename" takes the output mode's extension.
    std::function<void()> changefilenamebasedonimageformat;
    // "colorformat" and "bwformat" are enabled only for the custom page format.
    std::function<void()> checkcolorformat;
    // The merged-output name in "mergefilename" ends in ".pdf", or is emptied when blank.
    std::function<void()> mergecheckext;
    // Runs first at every save of the settings or of a profile: the window lets typed
    // fields reach their sliders there (PreferencesBehaviour::followFields), so what is
    // saved is what was typed.
    std::function<void()> beforeSave;

    static void run(const std::function<void()>& routine)
    {
        if (routine)
            routine();
    }
};

}  // namespace qrvn
