#pragma once

#include "player.h"
#include "sound_file.h"
#include "tick.h"
#include "timer.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace playback {

// Plays a sound string one code per timer tick on two players used in turn:
// `mp` for even positions, `mp1` for odd ones, so that each recording rings
// on while the next one starts. It reads no clock: whoever owns the timer
// calls tick(), the window's timer, or a loop on a clock of its own.
class Scheduler {
public:
    // The sound string is read where its owner keeps it, afresh at each tick:
    // the user may edit it during a run. The run switches `tmr` on at its
    // start and off at its end.
    Scheduler(Player &mp, Player &mp1, Timer &tmr, const std::u32string &soundString,
              std::filesystem::path soundsFolder = kSoundsFolder);
    // For a loop that ticks the run itself, by what tick() returns.
    Scheduler(Player &mp, Player &mp1, const std::u32string &soundString,
              std::filesystem::path soundsFolder = kSoundsFolder);
    Scheduler(Player &, Player &, Timer &, std::u32string &&, std::filesystem::path = {}) = delete;
    Scheduler(Player &, Player &, std::u32string &&, std::filesystem::path = {}) = delete;

    // A new run from the first code at the next tick. Throws TimerError when
    // the system refuses a timer.
    void start();
    // One step of a run, at the time `due` it was meant for (none: now);
    // whether the run goes on. Throws PlaybackError when the code's recording
    // cannot be opened, after the step is complete (running() tells then).
    bool tick(std::optional<std::chrono::steady_clock::time_point> due = std::nullopt);
    // Ends the run at once and silences both players.
    void stop();
    // The owner has cut the first `codes` codes, already played and an even
    // number (each player keeps its turn), from the sound string: the run
    // goes on where it was, its positions that many lower.
    void forgetFront(std::size_t codes);

    // Whether a run has started and not ended.
    bool running() const { return running_; }
    // 1-based position of the code started by the latest tick; 0 before the
    // first tick of a run and after a run has ended by itself.
    std::int32_t playPos() const { return playPos_; }
    // The code taken by the latest tick; empty past the end of the string.
    const std::u32string &curSound() const { return curSound_; }

private:
    Player &playerAt(std::int32_t position);
    void PlaySound(const std::u32string &code);
    void endRunIfLast();
    void switchTimer(bool on);

    Player &mp_;
    Player &mp1_;
    Timer *tmr_;
    const std::u32string &soundString_;
    std::filesystem::path soundsFolder_;
    std::int32_t playPos_ = -1;
    std::u32string curSound_;
    bool running_ = false;
};

} // namespace playback
