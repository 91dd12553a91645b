#pragma once

#include "messages/message.h"
#include "messages/player_texts.h"

#include <chrono>
#include <optional>

#include <chrono>

namespace playback {

// The period of the timer: one code starts every tick.
inline constexpr std::chrono::milliseconds kTickInterval{300};

// Raised when the system refuses a timer.
class TimerError : public messages::Error {
public:
    TimerError() : messages::Error(messages::Message(messages::player::timersExhausted)) {}
};

// The on/off switch of the timer that ticks every kTickInterval.
class Timer {
public:
    virtual ~Timer() = default;

    // Enabling an enabled timer keeps its period: the next tick comes on time.
    // When the system refuses a timer the switch stays on, no tick comes, and
    // TimerError is thrown.
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    // While a tick is being handled, the time it was due: the players place
    // their sounds from it, not from when the tick came to run.
    virtual std::optional<std::chrono::steady_clock::time_point> tickDue() const { return std::nullopt; }
};

} // namespace playback
