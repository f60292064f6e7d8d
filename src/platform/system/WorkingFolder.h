#pragma once

#include <QString>

namespace qrvn::platform {

// The application's private working folder: the bundle identifier under the user's
// data folder (QStandardPaths::GenericDataLocation, so XDG_DATA_HOME moves it).
// It holds the stored watermark picture and scratch files.
class WorkingFolder
{
public:
    // The folder's path; does not create it.
    static QString path();

    // Creates the folder (mode 0700) when it is missing and returns its path.
    // Returns an empty string when it cannot be created. Safe from any thread.
    static QString ensure();

    // path() + "/" + name.
    static QString file(const QString& name);
};

}  // namespace qrvn::platform
