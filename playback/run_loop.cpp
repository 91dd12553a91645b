#include "run_loop.h"

#include "scheduler.h"

#include "convert/utf8.h"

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

bool RealClock::passed(std::chrono::milliseconds at) const
{
    const std::lock_guard lock(mutex_);
    return std::chrono::steady_clock::now() >= origin_ + at;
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

bool awaitRingOut(RunClock &clock, const RingOut &ringOut, std::chrono::milliseconds at)
{
    while (ringOut.sounding && ringOut.sounding()) {
        at += kRingOutPoll;
        if (!clock.waitUntil(at))
            return false;
    }
    return !ringOut.drain || clock.waitUntil(at + ringOut.drain());
}

RunLoop::RunLoop(Player &mp, Player &mp1, RunClock &clock, std::filesystem::path soundsFolder,
                 std::chrono::milliseconds interval)
    : interval_(interval), mp_(mp), mp1_(mp1), clock_(clock), soundsFolder_(std::move(soundsFolder))
{
}

RunResult RunLoop::run(const std::u32string &sounds, const ErrorSink &onError, const RingOut &ringOut,
                       SoundFeed *feed, const LeadIn &leadIn)
{
    RunResult result;
    auto interrupted = [&] {
        mp_.close();
        mp1_.close();
        result.interrupted = true;
        return result;
    };
    // The feed's next line that has codes; nothing when it has ended.
    auto awaitCodes = [feed]() -> std::optional<std::u32string> {
        std::optional<std::u32string> line;
        do
            line = feed ? feed->awaitNext() : std::nullopt;
        while (line && line->empty());
        return line;
    };

    // Whether the codes of `line` need the feed's between() after `before`.
    auto needsBetween = [feed](const std::u32string &before, const std::u32string &line) {
        const std::u32string &between = feed->between();
        return !before.empty() && !before.ends_with(between) && !line.starts_with(between);
    };

    std::u32string segment = sounds;
    if (segment.empty()) {
        const auto first = awaitCodes();
        if (!first)
            return feed && !clock_.waitUntil(std::chrono::milliseconds{0}) ? interrupted() : result;
        segment = *first;
    }
    std::chrono::milliseconds at{0};
    bool afresh = true;
    for (;;) {
        SwitchTimer timer;
        Scheduler schedule(mp_, mp1_, timer, segment, soundsFolder_);
        schedule.start();
        const std::chrono::milliseconds lead =
            afresh && leadIn ? leadIn(soundFileOf(convert::encodeUtf8(segment.substr(0, 1)), soundsFolder_))
                             : std::chrono::milliseconds{0};
        clock_.begin();
        for (at = -lead; timer.enabled(); at += interval_) {
            if (!clock_.waitUntil(at))
                return interrupted();
            // Before the tick, which ends the run when it takes the last code.
            while (feed) {
                const auto line = feed->next();
                if (!line)
                    break;
                if (needsBetween(segment, *line))
                    segment += feed->between();
                segment += *line;
            }
            try {
                schedule.tick();
            } catch (const PlaybackError &error) {
                ++result.failures;
                if (onError)
                    onError(error);
            }
        }
        // The last tick is `at` - interval_; its recording and the one before ring on.
        at -= interval_;
        const auto line = awaitCodes();
        if (!line)
            break;
        const auto between = needsBetween(segment, *line) ? static_cast<int>(feed->between().size()) : 0;
        const auto next = at + (1 + between) * interval_;
        afresh = clock_.passed(next);
        if (!clock_.waitUntil(next))
            return interrupted();
        segment = *line;
    }

    if (!awaitRingOut(clock_, ringOut, at))
        return interrupted();
    return result;
}

} // namespace playback
