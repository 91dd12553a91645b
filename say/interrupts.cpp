#include "interrupts.h"

#include "files/end_by_signal.h"

#include <chrono>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace say {

using namespace std::chrono_literals;

namespace {

// Those whose default action ends the process and that come from outside;
// SIGPIPE is ignored instead, so that a closed pipe is an error to report.
constexpr int kEnding[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,
                           SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};

} // namespace

Interrupts::Interrupts()
{
    sigemptyset(&signals_);
    for (const int signal : kEnding)
        sigaddset(&signals_, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&signals_, signal);
    // A file grown past the limit is then a write that fails, and is reported.
    std::signal(SIGXFSZ, SIG_IGN);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    std::thread([this] { watch(); }).detach();
}

void Interrupts::onInterrupt(std::function<void()> stop, std::function<void()> cleanUp)
{
    const std::lock_guard lock(mutex_);
    stop_ = std::move(stop);
    cleanUp_ = std::move(cleanUp);
    if (stop_ && received_ != 0)
        stop_();
}

void Interrupts::watch()
{
    int signal = 0;
    while (sigwait(&signals_, &signal) != 0) {
    }
    received_ = signal;
    {
        const std::lock_guard lock(mutex_);
        if (stop_)
            stop_();
    }
    // A run stops at once and the program ends by the signal itself;
    // anything else (opening the sound card, which may take seconds) is not
    // waited for long.
    std::this_thread::sleep_for(1s);
    const std::lock_guard lock(mutex_);
    if (cleanUp_)
        cleanUp_();
    files::endBySignal(signal);
}

} // namespace say
