#pragma once

#include "playback_error.h"
#include "player.h"
#include "ring_out.h"
#include "run_clock.h"
#include "sound_file.h"
#include "sound_feed.h"
#include "tick.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace playback {

// How a run that begins afresh begins before now. `before`, given the file
// of its first code: how long before now it may begin; that recording's
// lead-in (a consonant's closure) goes unheard, and a start due that far
// back is still heard at once, so that the first sound comes as soon as the
// output can sound it and the grid after it is kept. `moved`, asked after
// the first tick: how much later than due the output had to place that
// start so that none of it went unheard (the run was held up on the way to
// it); the grid moves with it. None: the run begins now.
struct LeadIn {
    std::function<std::chrono::milliseconds(const SoundFile &first)> before;
    std::function<std::chrono::nanoseconds()> moved;
    explicit operator bool() const { return static_cast<bool>(before); }
};

struct RunResult {
    std::size_t failures = 0; // codes whose recording could not be opened
    bool interrupted = false;
    bool held = false; // ended where the tick hook held it
};

// What a run does at a tick, told before it: go on, hold there (what was
// played rings out as at the end, and the run ends), or stop (silenced at once).
enum class AtTick { go, hold, stop };

// What the window's timer does for a run, on a clock of the caller's: the
// schedule itself is the window's (Scheduler), only the first code starts at
// once instead of a period after the press.
class RunLoop {
public:
    using ErrorSink = std::function<void(const PlaybackError &)>;
    // Asked before each tick, with the position the run has reached (playPos).
    using TickHook = std::function<AtTick(std::int32_t position)>;

    // One code every `interval` (the window's is always kTickInterval).
    RunLoop(Player &mp, Player &mp1, RunClock &clock, std::filesystem::path soundsFolder,
            std::chrono::milliseconds interval = kTickInterval);

    // Plays `sounds`; each code whose recording fails goes to `onError` and
    // the run goes on. Returns after the last recordings have rung out, or
    // at once, with both players silenced, when the clock is interrupted.
    // With a `feed`, the lines it brings follow on the same grid; a line that comes after the run
    // has ended starts at once, or where it would have started had it come
    // in time; the run ends when the feed does.
    // With `atTick`, the run holds or stops where it says. A run that
    // begins afresh (the first line, and each that comes after its place on
    // the grid has passed) begins `leadIn` before now.
    RunResult run(const std::u32string &sounds, const ErrorSink &onError, const RingOut &ringOut = RingOut(),
                  SoundFeed *feed = nullptr, const TickHook &atTick = {}, const LeadIn &leadIn = {});

private:
    std::chrono::milliseconds interval_;
    Player &mp_;
    Player &mp1_;
    RunClock &clock_;
    std::filesystem::path soundsFolder_;
};

} // namespace playback
