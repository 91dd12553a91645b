#pragma once

#include "playback/run_clock.h"

#include <chrono>
#include <functional>
#include <optional>

namespace speechd {

// A run's clock with one moment set on it, between its ticks: what is to
// happen then runs within the wait that passes it, on the run's own thread,
// at its time (the first sound of a message heard, one output latency
// after its tick).
class MomentClock final : public playback::RunClock {
public:
    // `clock` must outlive this one.
    explicit MomentClock(playback::RunClock &clock) : clock_(clock) {}

    // `then` at `at`, once; false from it ends the run as an interrupted wait does.
    void setMoment(std::chrono::milliseconds at, std::function<bool()> then);
    // Waits for the moment, when one is set, and runs it; false as a wait.
    bool reachMoment();

    void begin() override { clock_.begin(); }
    bool waitUntil(std::chrono::milliseconds at) override;
    // The moment too: it is a time of the run's grid.
    void shift(std::chrono::nanoseconds by) override { clock_.shift(by); }
    std::optional<std::chrono::steady_clock::time_point> steadyTimeOf(std::chrono::milliseconds at) const override
    {
        return clock_.steadyTimeOf(at);
    }
    // A message held up (Ctrl+Z, a stalled machine) goes on a code a tick,
    // not in a burst of every code due meanwhile.
    bool heldUp(std::chrono::milliseconds at) const override { return clock_.heldUp(at); }

private:
    playback::RunClock &clock_;
    std::optional<std::chrono::milliseconds> momentAt_;
    std::function<bool()> moment_;
};

} // namespace speechd
