#include "write_all.h"

#include "interrupts.h"

#include <cerrno>
#include <csignal>

namespace say {

void endIfBrokenPipe(int error)
{
    if (error == EPIPE)
        Interrupts::endBy(SIGPIPE);
}

} // namespace say
