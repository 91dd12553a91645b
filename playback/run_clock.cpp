/*
 * Measures a run's deadlines in real time, slept through on a condition variable, or in virtual
 * time that jumps.
 */
#include "run_clock.h"

namespace playback {

void RealClock::begin()
{
    const std::lock_guard lock(mutex_);
    origin_ = std::chrono::steady_clock::now();
}

bool RealClock::waitUntil(std::chrono::milliseconds at)
{
    std::unique_lock lock(mutex_);
    // A condition variable rather than a sleep, so that Ctrl+C need not wait for the next tick.
    wake_.wait_until(lock, origin_ + at, [this] { return interrupted_; });
    return !interrupted_;
}

void RealClock::shift(std::chrono::nanoseconds by)
{
    const std::lock_guard lock(mutex_);
    origin_ += by;
}

std::optional<std::chrono::steady_clock::time_point> RealClock::steadyTimeOf(std::chrono::milliseconds at) const
{
    const std::lock_guard lock(mutex_);
    return origin_ + at;
}

void RealClock::interrupt()
{
    {
        // Set under the lock, so that a waiter cannot miss the notify between testing the flag and
        // sleeping.
        const std::lock_guard lock(mutex_);
        interrupted_ = true;
    }
    wake_.notify_all();
}

bool VirtualClock::waitUntil(std::chrono::milliseconds at)
{
    if (interrupted_)
        return false;
    // A wait never turns time back: at 40 ms, a wait for 35 leaves 40.
    if (at > now_)
        now_ = at;
    return true;
}

} // namespace playback
