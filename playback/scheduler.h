#pragma once

#include "messages/message.h"
#include "messages/player_texts.h"
#include "sound_file.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace playback {

// The period of the timer: one code starts every tick.
inline constexpr std::chrono::milliseconds kTickInterval{300};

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

// A media player with the four verbs the schedule needs. One player holds at
// most one open recording.
class Player {
public:
    virtual ~Player() = default;

    // A run is about to start that opens `run` (each file once, in the order
    // of their first open): a player that needs a while to get ready (a
    // sound card that wakes up, recordings to decode) takes it now, in the
    // background.
    virtual void prepare(const std::vector<SoundFile> &run) { (void)run; }
    // Remembers the file for the next open; nothing else happens.
    virtual void setFileName(const SoundFile &file) = 0;
    // Closes what is held, then loads the file. Throws PlaybackError on failure,
    // and then holds nothing.
    virtual void open() = 0;
    // Starts the open recording from its start and returns at once. Silent on failure.
    virtual void play() = 0;
    // Stops the sound at once and releases the recording. Never reports.
    virtual void close() = 0;
};

// Plays a sound string one code per timer tick on two players used in turn:
// `mp` for even positions, `mp1` for odd ones, so that each recording rings
// on while the next one starts. It reads no clock: whoever owns the timer
// calls tick(), a real timer in the window, a virtual one in tests and renders.
class Scheduler {
public:
    // The sound string is read where its owner keeps it, afresh at each tick:
    // the user may edit it during a run.
    Scheduler(Player &mp, Player &mp1, Timer &tmr, const std::u32string &soundString,
              std::filesystem::path soundsFolder = kSoundsFolder);
    Scheduler(Player &, Player &, Timer &, std::u32string &&, std::filesystem::path = {}) = delete;

    // A new run from the first code at the next tick. Throws TimerError when
    // the system refuses a timer.
    void start();
    // One step of a run. Throws PlaybackError when the code's recording cannot
    // be opened, after the step is complete.
    void tick();
    // Ends the run at once and silences both players.
    void stop();

    // 1-based position of the code started by the latest tick; 0 before the
    // first tick of a run and after a run has ended by itself.
    std::int32_t playPos() const { return playPos_; }
    // The code taken by the latest tick; empty past the end of the string.
    const std::u32string &curSound() const { return curSound_; }

private:
    Player &playerAt(std::int32_t position);
    void PlaySound(const std::u32string &code);
    void endRunIfLast();

    Player &mp_;
    Player &mp1_;
    Timer &tmr_;
    const std::u32string &soundString_;
    std::filesystem::path soundsFolder_;
    std::int32_t playPos_ = -1;
    std::u32string curSound_;
};

} // namespace playback
