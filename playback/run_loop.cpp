#include "run_loop.h"

#include "scheduler.h"

namespace playback {

void RealClock::begin()
{
    const std::lock_guard lock(mutex_);
    origin_ = std::chrono::steady_clock::now();
}

bool RealClock::waitUntil(std::chrono::milliseconds at)
{
    std::unique_lock lock(mutex_);
    // A condition variable rather than a sleep, so that Ctrl+C need not wait for the next tick.
    due_ = origin_ + at;
    wake_.wait_until(lock, *due_, [this] { return interrupted_; });
    return !interrupted_;
}

std::optional<std::chrono::steady_clock::time_point> RealClock::tickDue() const
{
    const std::lock_guard lock(mutex_);
    return due_;
}

void RealClock::interrupt()
{
    {
        const std::lock_guard lock(mutex_);
        interrupted_ = true;
    }
    wake_.notify_all();
}

RunLoop::RunLoop(Player &mp, Player &mp1, RunClock &clock, std::filesystem::path soundsFolder)
    : mp_(mp), mp1_(mp1), clock_(clock), soundsFolder_(std::move(soundsFolder))
{
}

RunResult RunLoop::run(const std::u32string &sounds, const ErrorSink &onError, const RingOut &ringOut)
{
    RunResult result;
    if (sounds.empty())
        return result;

    SwitchTimer timer;
    Scheduler schedule(mp_, mp1_, timer, sounds, soundsFolder_);
    auto interrupted = [&] {
        schedule.stop();
        result.interrupted = true;
        return result;
    };

    clock_.begin();
    schedule.start();
    std::chrono::milliseconds at{0};
    for (; timer.enabled(); at += kTickInterval) {
        if (!clock_.waitUntil(at))
            return interrupted();
        try {
            schedule.tick();
        } catch (const PlaybackError &error) {
            ++result.failures;
            if (onError)
                onError(error);
        }
    }

    // The last tick is `at` - kTickInterval; its recording and the one before ring on.
    at -= kTickInterval;
    if (ringOut.sounding) {
        while (ringOut.sounding()) {
            at += kRingOutPoll;
            if (!clock_.waitUntil(at))
                return interrupted();
        }
    }
    if (ringOut.drain.count() > 0 && !clock_.waitUntil(at + ringOut.drain))
        return interrupted();
    return result;
}

} // namespace playback
