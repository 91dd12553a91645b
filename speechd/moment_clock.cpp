/*
 * Splits a wait that passes the set moment: with 130 ms set, waitUntil(200) waits to 130, runs the
 * callback, then waits to 200.
 */
#include "moment_clock.h"

namespace speechd {

void MomentClock::setMoment(std::chrono::milliseconds at, std::function<bool()> then)
{
    momentAt_ = at;
    moment_ = std::move(then);
}

bool MomentClock::reachMoment()
{
    if (!momentAt_)
        return true;
    const std::chrono::milliseconds at = *momentAt_;
    // Cleared before the wait, so an interrupted moment is not tried again.
    momentAt_.reset();
    return clock_.waitUntil(at) && moment_();
}

bool MomentClock::waitUntil(std::chrono::milliseconds at)
{
    if (momentAt_ && *momentAt_ <= at && !reachMoment())
        return false;
    return clock_.waitUntil(at);
}

} // namespace speechd
