#pragma once

#include "messages/message.h"
#include "messages/player_texts.h"

#include <chrono>
#include <optional>

namespace playback {

// Raised when the system refuses a timer.
class TimerError : public messages::Error {
public:
    TimerError() : messages::Error(messages::Message(messages::player::timersExhausted)) {}
};

// Tells, while a tick is being handled, the time it was due: the players
// place their sounds from it, not from when the tick came to run. None
// outside a tick.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual std::optional<std::chrono::steady_clock::time_point> tickDue() const = 0;
};

// The on/off switch of the timer that ticks every kTickInterval.
class Timer : public TickClock {
public:

    // Enabling an enabled timer keeps its period: the next tick comes on time.
    // When the system refuses a timer the switch stays on, no tick comes, and
    // TimerError is thrown.
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    std::optional<std::chrono::steady_clock::time_point> tickDue() const override { return std::nullopt; }
};

// A timer that is only its switch, for a loop that ticks the schedule itself
// and reads whether the run goes on instead of being called back.
class SwitchTimer final : public Timer {
public:
    void setEnabled(bool on) override { on_ = on; }
    bool enabled() const override { return on_; }

private:
    bool on_ = false;
};

} // namespace playback
