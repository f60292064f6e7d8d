#pragma once

#include <QString>

namespace qrvn::platform {

// Finds the external command-line tools the program runs. A tool is looked up at fixed
// places only, never through PATH, so nothing in the user's environment can swap it.
// An empty result means the tool is missing; callers treat that as a silent no-op where
// the feature allows it.
class ToolLocator
{
public:
    // exiftool: the resources folder's "exiftool/exiftool", then /usr/bin/exiftool.
    static QString exiftool();
    // qpdf: the resources folder's "qpdf", then /usr/bin/qpdf.
    static QString qpdf();
    // perl: /usr/bin/perl.
    static QString perl();
    // qrvn-worker, our helper that reads untrusted documents in a process of its own: beside
    // the running program, then in the resources folder.
    static QString worker();

    // First existing executable file among the candidates, or "".
    static QString firstExecutable(const QStringList& candidates);
};

}  // namespace qrvn::platform
