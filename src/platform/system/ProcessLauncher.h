#pragma once

#include "platform/system/UniqueFd.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qrvn::platform {

// How ProcessLauncher::start starts a child.
struct LaunchOptions
{
    // The child's working folder; "": this process's.
    QString workingDirectory;
    // Linux: the child is killed (SIGKILL) when this process ends, asked for between
    // fork and exec, for programs that cannot ask for it themselves (qrvn-worker does,
    // ProcessConfinement). Elsewhere, where no such signal exists, nothing: the child
    // then sees its pipes close when this process ends.
    bool dieWithParent = false;
};

// Starts the programs this program runs beside it (helpers, exiftool), with the descriptors
// they are to get and no shell. Every start is made by one thread that lives as long as the
// program: on Linux a child that is to die with its parent (PR_SET_PDEATHSIG) dies when the
// thread that started it ends, so a start made by a pool thread that later expires would
// take the child with it.
//
// Every function may be called from any thread.
class ProcessLauncher
{
public:
    // Starts `program` (an absolute path) with `arguments` and this process's environment.
    // The new process's descriptors 0, 1, 2, ... are those of `descriptors` in order (-1:
    // /dev/null); of the others it keeps only those not marked close-on-exec (all of ours
    // are; other libraries' may not be, which the helper then closes). Its signal mask is
    // empty and SIGPIPE has its default action. Returns the process id, or -1 when it could
    // not be started, with the system's error number in *error when given (0 when there is
    // none to tell). The caller reaps it (waitpid).
    static qint64 start(const QString& program, const QStringList& arguments,
                        const std::vector<int>& descriptors, const LaunchOptions& options = {},
                        int* error = nullptr);

    // A pipe, both ends close-on-exec. False on failure.
    static bool makePipe(UniqueFd& readEnd, UniqueFd& writeEnd);
    // A connected pair of local stream sockets, close-on-exec, whose writes never raise
    // SIGPIPE on systems that allow to say so per socket. False on failure.
    static bool makeSocketPair(UniqueFd& one, UniqueFd& other);
};

}  // namespace qrvn::platform
