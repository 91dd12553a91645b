#pragma once

#include "run_clock.h"

#include <chrono>
#include <functional>

namespace playback {

// How often a loop looks whether the last recordings still sound.
inline constexpr std::chrono::milliseconds kRingOutPoll{5};

// How the end of a run is awaited: whether a player still sounds, and how
// long the output then takes to sound what it was given. The drain is asked
// once the players are silent: the output may have been opened anew since
// the run began (idle, or lost and found again), with another latency.
struct RingOut {
    std::function<bool()> sounding;
    std::function<std::chrono::milliseconds()> drain;
};

// Waits on `clock` from `at` until nothing sounds, a look every kRingOutPoll,
// then the drain, when there is one (even one of nothing: a last look
// whether the run is to stop). False, at once, when the run is to stop.
bool awaitRingOut(RunClock &clock, const RingOut &ringOut, std::chrono::milliseconds at);

} // namespace playback
