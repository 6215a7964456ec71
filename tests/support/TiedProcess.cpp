#include "TiedProcess.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace qova::test {

void tieToThisProcess(QProcess &process)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test may have died between the fork and the line above: then nobody would ever
        // send the signal.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

} // namespace qova::test
