#pragma once

#include "platform/system/UniqueFd.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qrvn::platform {

// Starts the helper programs of this program, with the descriptors they are to get and no
// shell. Every start is made by one thread that lives as long as the program: on Linux a
// helper asks to be killed when its parent ends (PR_SET_PDEATHSIG), and the kernel takes
// the thread that started it for its parent, so a start made by a pool thread that later
// expires would take the helper with it.
//
// Every function may be called from any thread.
class ProcessLauncher
{
public:
    // Starts `program` (an absolute path) with `arguments` and this process's environment.
    // The new process's descriptors 0, 1, 2, ... are those of `descriptors` in order (-1:
    // /dev/null); of the others it keeps only those not marked close-on-exec (all of ours
    // are; other libraries' may not be, which the helper then closes). Returns the process
    // id, or -1 when it could not be started. The caller reaps it (waitpid).
    static qint64 start(const QString& program, const QStringList& arguments,
                        const std::vector<int>& descriptors);

    // A pipe, both ends close-on-exec. False on failure.
    static bool makePipe(UniqueFd& readEnd, UniqueFd& writeEnd);
    // A connected pair of local stream sockets, close-on-exec, whose writes never raise
    // SIGPIPE on systems that allow to say so per socket. False on failure.
    static bool makeSocketPair(UniqueFd& one, UniqueFd& other);
};

}  // namespace qrvn::platform
