#include "interrupts.h"

#include <chrono>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace say {

using namespace std::chrono_literals;

Interrupts::Interrupts()
{
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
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
    // A run stops at once; anything else (opening the sound card, which
    // may take seconds) is not waited for long.
    std::this_thread::sleep_for(1s);
    const std::lock_guard lock(mutex_);
    if (cleanUp_)
        cleanUp_();
    ::_exit(128 + signal);
}

} // namespace say
