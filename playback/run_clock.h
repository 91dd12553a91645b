#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace playback {

// The time a run goes by, counted from its start.
class RunClock {
public:
    virtual ~RunClock() = default;

    // Time 0 is now.
    virtual void begin() = 0;
    // Returns at `at` after time 0, or at once when that has passed. False,
    // and at once, when the run is to stop.
    virtual bool waitUntil(std::chrono::milliseconds at) = 0;
    // Where `at` after time 0 lies on the steady clock, for players that
    // sound in real time; none on a clock of its own.
    virtual std::optional<std::chrono::steady_clock::time_point> steadyTimeOf(std::chrono::milliseconds at) const
    {
        (void)at;
        return std::nullopt;
    }
    // Whether `at` after time 0 has passed; always, on a clock of its own
    // that does not say otherwise.
    virtual bool passed(std::chrono::milliseconds at) const
    {
        const auto when = steadyTimeOf(at);
        return !when || *when <= std::chrono::steady_clock::now();
    }
    // Moves time 0 later by `by`, and the whole grid with it: the first start
    // of a run was placed that much later than due. Nothing to move on a
    // clock of its own, which nothing sounds late on.
    virtual void shift(std::chrono::nanoseconds by) { (void)by; }
    // Whether `at` passed so long ago that the run was held up (stopped by
    // Ctrl+Z, a stalled machine), not merely late; never, but on the wall clock.
    virtual bool heldUp(std::chrono::milliseconds at) const
    {
        (void)at;
        return false;
    }
};

// The wall clock. Waits on the steady clock to the grid of time 0, so that
// late wake-ups do not add up.
class RealClock final : public RunClock {
public:
    void begin() override;
    bool waitUntil(std::chrono::milliseconds at) override;
    // Wakes the wait at once, for good; callable from any thread.
    void interrupt();
    void shift(std::chrono::nanoseconds by) override;
    std::optional<std::chrono::steady_clock::time_point> steadyTimeOf(std::chrono::milliseconds at) const override;
    // A second late: no load makes a run so late.
    bool heldUp(std::chrono::milliseconds at) const override
    {
        return *steadyTimeOf(at) + std::chrono::seconds(1) <= std::chrono::steady_clock::now();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
    std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

// A clock that jumps to wherever it is waited for, for renders that go as
// fast as the machine allows.
class VirtualClock final : public RunClock {
public:
    void begin() override { now_ = {}; }
    bool waitUntil(std::chrono::milliseconds at) override;
    bool passed(std::chrono::milliseconds at) const override { return now_ >= at; }
    std::chrono::milliseconds now() const { return now_; }
    // Makes the next wait fail; callable from any thread.
    void interrupt() { interrupted_ = true; }

private:
    std::chrono::milliseconds now_{0};
    std::atomic<bool> interrupted_{false};
};

} // namespace playback
