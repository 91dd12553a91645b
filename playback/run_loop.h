#pragma once

#include "playback_error.h"
#include "scheduler.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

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
    // Whether `at` after time 0 has passed.
    virtual bool passed(std::chrono::milliseconds at) const = 0;
};

// The wall clock. Waits on the steady clock to the grid of time 0, so that
// late wake-ups do not add up.
class RealClock final : public RunClock, public TickClock {
public:
    void begin() override;
    bool waitUntil(std::chrono::milliseconds at) override;
    bool passed(std::chrono::milliseconds at) const override;
    // Wakes the wait at once, for good; callable from any thread.
    void interrupt();
    // The time the latest wait was for: while a tick runs, when it was due.
    std::optional<std::chrono::steady_clock::time_point> tickDue() const override;

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
    std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> due_;
};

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

// How long before now a run that begins afresh may begin, given the file
// of its first code: that recording's lead-in (a consonant's closure) goes
// unheard, and a start due that far back is still heard at once, so that
// the first sound comes as soon as the output can sound it and the grid
// after it is kept. None: the run begins now.
using LeadIn = std::function<std::chrono::milliseconds(const SoundFile &first)>;

struct RunResult {
    std::size_t failures = 0; // codes whose recording could not be opened
    bool interrupted = false;
};

// Lines that come while a run goes on (a text read as it arrives), for a
// run that goes on with them.
class SoundFeed {
public:
    virtual ~SoundFeed() = default;

    // The codes of the next line that has come, at once; nothing when none has.
    virtual std::optional<std::u32string> next() = 0;
    // The codes of the next line, waited for; nothing at the end of the
    // input, and at once when the run is to stop.
    virtual std::optional<std::u32string> awaitNext() = 0;
    // What stands between the codes of two lines, unless one of them has
    // it at their join already.
    virtual const std::u32string &between() const = 0;
    // Makes awaitNext return at once, for good; callable from any thread.
    virtual void stop() = 0;
};

// What the window's timer does for a run, on a clock of the caller's: the
// schedule itself is the window's (Scheduler), only the first code starts at
// once instead of a period after the press.
class RunLoop {
public:
    using ErrorSink = std::function<void(const PlaybackError &)>;

    // One code every `interval` (the window's is always kTickInterval).
    RunLoop(Player &mp, Player &mp1, RunClock &clock, std::filesystem::path soundsFolder,
            std::chrono::milliseconds interval = kTickInterval);

    // Plays `sounds`; each code whose recording fails goes to `onError` and
    // the run goes on. Returns after the last recordings have rung out, or
    // at once, with both players silenced, when the clock is interrupted.
    // With a `feed`, the lines it brings follow on the same grid; a line that comes after the run
    // has ended starts at once, or where it would have started had it come
    // in time; the run ends when the feed does. A run that begins afresh
    // (the first line, and each that comes after its place on the grid
    // has passed) begins `leadIn` before now.
    RunResult run(const std::u32string &sounds, const ErrorSink &onError, const RingOut &ringOut = RingOut(),
                  SoundFeed *feed = nullptr, const LeadIn &leadIn = LeadIn());

private:
    std::chrono::milliseconds interval_;
    Player &mp_;
    Player &mp1_;
    RunClock &clock_;
    std::filesystem::path soundsFolder_;
};

} // namespace playback
