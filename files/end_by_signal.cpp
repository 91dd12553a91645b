#include "end_by_signal.h"

#include <csignal>

#include <pthread.h>
#include <unistd.h>

namespace files {

void endBySignal(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // This thread's mask alone: the others may go on holding it.
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // A signal whose default is not to end a program: the shell's status all the same.
    ::_exit(128 + signal);
}

} // namespace files
