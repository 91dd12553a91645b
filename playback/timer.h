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

// The window's timer: an on/off switch, and a tick every kTickInterval
// while it is on.
class Timer {
public:
    virtual ~Timer() = default;

    // Enabling an enabled timer keeps its period: the next tick comes on time.
    // When the system refuses a timer the switch stays on, no tick comes, and
    // TimerError is thrown.
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    // While a tick is being handled, the time it was due; none outside a tick.
    virtual std::optional<std::chrono::steady_clock::time_point> tickDue() const { return std::nullopt; }
};

} // namespace playback
