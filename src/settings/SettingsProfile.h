#pragma once

#include "settings/SettingsFollowUps.h"

#include <QString>

namespace qrvn {

class ControlModel;

// Settings-profile files (".vlz"): the settings of every page but the "Filename Changer"
// as an XML document, root `Quorvane`, one `VL` element per setting whose one attribute
// is the setting's key and its value as text, the application's copyright notice under
// `version`. The caption font's element also carries the font's family name as a
// second attribute, `family`, which other readers ignore and ours uses to find the same
// font on another machine. Main thread only; the model must outlive this object.
//
// A profile is untrusted input. The reader takes at most MaximumSize bytes, refuses a
// document type declaration (and with it every entity), reads the whole file before it
// changes any control, so a broken file changes nothing, decodes Base64 passwords
// strictly and never repeats them, applies a `savein` folder only when it is an existing
// writable folder, and leaves the output names to the engine, which keeps every output
// inside its save-in folder.
class SettingsProfile
{
public:
    static constexpr qint64 MaximumSize = 1 << 20;

    struct Result
    {
        bool ok = false;
        // The text the window shows: "Settings Loaded", "Settings File x.vlz Saved", or why
        // nothing was loaded or written.
        QString message;
    };

    SettingsProfile(ControlModel& controls, SettingsFollowUps followUps = {});

    // savetoxml after the save panel: runs the before-save step, normalises the
    // merged-output name, then writes
    // every profile setting to `path`, replacing the file atomically. On failure the file
    // is as it was.
    Result save(const QString& path);

    // loadfromxml after the open panel: reads `path`, applies every setting it names in
    // file order, then settles the controls (follow-ups, passwords decoded, colours,
    // default rows and values, the permission rule, masks).
    Result load(const QString& path);

private:
    ControlModel& m_controls;
    SettingsFollowUps m_followUps;
};

}  // namespace qrvn
