#pragma once

#include <QString>

namespace qrvn::platform {

// Facts about the application that the macOS original read from its bundle.
// All functions are thread-safe and cheap.
class AppInfo
{
public:
    static QString name();              // "Quorvane"
    static QString version();           // "5.1.9"
    static QString bundleIdentifier();  // reverse-DNS identifier, names the working folder
    static QString softwareText();      // "Quorvane v" + version, stamped into outputs
    // The copyright notice of this build; settings profiles carry it as their version mark.
    static QString copyrightNotice();

    // The folder holding the application's resources (help document, bundled tools).
    // QRVN_RESOURCES_DIR overrides it; otherwise the folder "resources" beside the
    // executable, or the share folder of an installed copy.
    static QString resourcesFolder();
};

}  // namespace qrvn::platform
