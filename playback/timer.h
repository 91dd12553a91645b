#pragma once

#include "messages/message.h"
#include "messages/player_texts.h"

namespace playback {

// Raised when the system refuses a timer.
class TimerError : public messages::Error {
public:
    TimerError() : messages::Error(messages::Message(messages::player::timersExhausted)) {}
};

// The on/off switch of the 300 ms timer.
class Timer {
public:
    virtual ~Timer() = default;

    // Enabling an enabled timer keeps its period: the next tick comes on time.
    // When the system refuses a timer the switch stays on, no tick comes, and
    // TimerError is thrown.
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
};

} // namespace playback
