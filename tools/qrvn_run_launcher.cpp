// qrvn-run: starts the headless driver, qrvn-run-core beside it (tools/qrvn_run.cpp), with
// the environment its libraries read as they load (ProcessEnvironment.h). The driver would
// otherwise restart itself to set it, loading its hundred libraries twice: about 50 ms of
// every run. This program loads none of them; its arguments go on unchanged.

#include "platform/system/ProcessEnvironment.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

int main(int, char** argv)
{
    const std::string core = qrvn::platform::siblingProgram("qrvn-run-core");
    if (core.empty()) {
        std::fputs("qrvn-run: cannot tell the folder it was started from\n", stderr);
        return 127;
    }
    qrvn::platform::setLibraryThreadLimit();
    execv(core.c_str(), argv);
    std::fprintf(stderr, "qrvn-run: cannot start %s: %s\n", core.c_str(), std::strerror(errno));
    return 127;
}
