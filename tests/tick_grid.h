#pragma once

// The one way the tests tick a run on the virtual clock of the logging
// players: the clock moves a tick interval at a time, and the timer, when it
// is on, fires at each step, as a real one would.

#include "fake_playback.h"
#include "playback/scheduler.h"

inline constexpr int kTickMs = static_cast<int>(playback::kTickInterval.count());

// Steps `log`'s clock along the tick grid up to `until` ms; at each step
// calls `tick` when `ticking()` says the timer is on.
template <typename Ticking, typename Tick> void tickOnTheGrid(OperationLog &log, int until, Ticking ticking, Tick tick)
{
    while (log.now + kTickMs <= until) {
        log.now += kTickMs;
        if (ticking())
            tick();
    }
}
