/*
 * Ends the program by SIGPIPE for EPIPE alone; other errors return.
 */
#include "write_all.h"

#include "files/end_by_signal.h"

#include <cerrno>
#include <csignal>

namespace say {

void endIfBrokenPipe(int error)
{
    if (error == EPIPE)
        files::endBySignal(SIGPIPE);
}

} // namespace say
