#include "run_loop.h"

#include "scheduler.h"

#include "convert/utf8.h"

#include <algorithm>
#include <utility>

namespace playback {

namespace {

// Codes played and still held before a sound string is cut back: a long
// text that comes in pieces keeps only about a piece.
constexpr std::size_t kPlayedKept = 4096;

} // namespace

RunLoop::RunLoop(Player &mp, Player &mp1, RunClock &clock, std::filesystem::path soundsFolder,
                 std::chrono::milliseconds interval)
    : interval_(interval), mp_(mp), mp1_(mp1), clock_(clock), soundsFolder_(std::move(soundsFolder))
{
}

RunResult RunLoop::run(const std::u32string &sounds, const ErrorSink &onError, const RingOut &ringOut,
                       SoundFeed *feed, const TickHook &atTick, const LeadIn &leadIn)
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

    // Whether the codes of `line`, the feed's latest, need its between() after `before`.
    auto needsBetween = [feed](const std::u32string &before, const std::u32string &line) {
        if (feed->continues())
            return false;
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
        Scheduler schedule(mp_, mp1_, segment, soundsFolder_);
        schedule.start();
        // Never more than a tick: the codes after the first start in the
        // normal course, each with its whole latency.
        const std::chrono::milliseconds lead =
            afresh && leadIn ? std::min(leadIn.before(soundFileOf(convert::encodeUtf8(segment.substr(0, 1)), soundsFolder_)),
                                        interval_)
                             : std::chrono::milliseconds{0};
        clock_.begin();
        std::size_t dropped = 0; // codes of the segment played and cut from it
        bool setsGrid = afresh && leadIn;
        for (at = -lead; schedule.running(); at += interval_) {
            if (!clock_.waitUntil(at))
                return interrupted();
            // Held up: the grid moves on to now, so that the codes due
            // meanwhile are played one a tick from here, not all at once.
            if (clock_.heldUp(at))
                while (clock_.passed(at + interval_))
                    at += interval_;
            const AtTick step = atTick ? atTick(static_cast<std::int32_t>(dropped) + schedule.playPos()) : AtTick::go;
            if (step == AtTick::stop)
                return interrupted();
            if (step == AtTick::hold) {
                result.held = true;
                break;
            }
            // Before the tick, which ends the run when it takes the last code;
            // no sooner, so that lines wait in the feed rather than here.
            while (feed && static_cast<std::size_t>(schedule.playPos()) + 1 >= segment.size()) {
                const auto line = feed->next();
                if (!line)
                    break;
                if (needsBetween(segment, *line))
                    segment += feed->between();
                segment += *line;
                // Played long ago: let go, an even number so that each player keeps its turn.
                if (const auto played = static_cast<std::size_t>(schedule.playPos()); played > kPlayedKept) {
                    const std::size_t cut = played & ~std::size_t{1};
                    segment.erase(0, cut);
                    schedule.forgetFront(cut);
                    dropped += cut;
                }
            }
            try {
                schedule.tick(clock_.steadyTimeOf(at));
            } catch (const PlaybackError &error) {
                ++result.failures;
                if (onError)
                    onError(error);
            }
            if (std::exchange(setsGrid, false) && leadIn.moved)
                clock_.shift(leadIn.moved());
        }
        // The last tick is `at` - interval_; its recording and the one before ring on.
        at -= interval_;
        if (result.held)
            break;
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
