#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>

namespace say {

// Every signal that would end the program (Ctrl+C, a closed terminal, kill,
// an alarm, ...) goes to one thread that waits for it, so that a run is
// stopped from an ordinary thread and the program ends by the signal only
// once nothing half written is left.
class Interrupts {
public:
    // Call before any other thread starts: they inherit the blocked signals.
    Interrupts();

    // What stops the current run, at once if a signal came already;
    // `cleanUp` runs if the run does not end within a second.
    void onInterrupt(std::function<void()> stop, std::function<void()> cleanUp = {});

    // The signal that came, 0 while none did.
    int received() const { return received_; }

    // Forgets the run's stop when the run's scope ends, however it ends.
    class Scope {
    public:
        explicit Scope(Interrupts &interrupts) : interrupts_(interrupts) {}
        ~Scope() { interrupts_.onInterrupt({}); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        Interrupts &interrupts_;
    };

private:
    void watch();

    sigset_t signals_{};
    std::atomic<int> received_{0};
    std::mutex mutex_;
    std::function<void()> stop_;
    std::function<void()> cleanUp_;
};

} // namespace say
