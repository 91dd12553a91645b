#include "live_mixer.h"

#include "lead_in.h"

#include <algorithm>

namespace playback {

namespace {

using namespace std::chrono_literals;

// A sound card's clock and the system's part slowly; past this the voices
// are placed afresh, and one onset moves by that much. Well within the
// latency's margin, so that a start is never placed where the output has
// mixed already.
constexpr auto kMostDrift = 25ms;
// Ticks come every kTickInterval: an event after this long starts a new run.
constexpr auto kNewRun = 1s;
// How far back the asks tell the output's clock.
constexpr auto kClockWindow = 1s;
// A start that would lose more of its sound than this, mixed already where
// nothing can be written again, was held up (by an output that woke slowly,
// say), not merely late: it starts now, whole, rather than mostly cut away.
constexpr auto kHeldUp = 50ms;
// The longest a sound server is waited for once it took our stream.
constexpr auto kLongestWake = 2500ms;

std::chrono::nanoseconds durationOf(std::int64_t frames, int rate)
{
    return std::chrono::nanoseconds(frames * 1'000'000'000 / rate);
}

std::int64_t framesIn(std::chrono::nanoseconds duration, int rate)
{
    return duration.count() * rate / 1'000'000'000;
}

} // namespace

LiveMixer::LiveMixer(MixFormat format, Clock::duration latency, std::function<Clock::time_point()> now)
    : format_(format), now_(std::move(now)), latency_(latency), mixer_(format)
{
}

LiveMixer::Clock::duration LiveMixer::latency() const
{
    const std::lock_guard lock(mutex_);
    return latency_;
}

void LiveMixer::setLatency(Clock::duration latency)
{
    const std::lock_guard lock(mutex_);
    latency_ = latency;
}

LiveMixer::Clock::time_point LiveMixer::originAt(Clock::time_point now) const
{
    // Nothing asked yet: the next frame goes now.
    Clock::time_point clock = now - durationOf(next_, format_.rate);
    if (!recentAsks_.empty())
        clock = std::min_element(recentAsks_.begin(), recentAsks_.end(), [](const auto &a, const auto &b) {
                    return a.second < b.second;
                })->second;
    const bool newRun = !lastEvent_ || now - *lastEvent_ > kNewRun;
    if (!origin_ || newRun || *origin_ - clock > kMostDrift || clock - *origin_ > kMostDrift)
        return clock;
    return *origin_;
}

std::int64_t LiveMixer::frameOf(Clock::time_point at, Clock::time_point origin) const
{
    const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at + latency_ - origin).count();
    // Rounded to the nearest frame, so that a grid of whole frames stays
    // exact; before frame 0 too (a run begun in the past).
    const std::int64_t scaled = ns * format_.rate + 500'000'000;
    return (scaled - (scaled < 0 ? 999'999'999 : 0)) / 1'000'000'000;
}

std::int64_t LiveMixer::frameAt(Clock::time_point at)
{
    const auto now = now_();
    origin_ = originAt(now);
    lastEvent_ = now;
    return frameOf(at, *origin_);
}

LiveMixer::Clock::duration LiveMixer::headroom(std::optional<std::int64_t> replaceableFrom) const
{
    const std::lock_guard lock(mutex_);
    const auto now = now_();
    const auto earliestDue = originAt(now) + durationOf(earliest(replaceableFrom), format_.rate) - latency_;
    return std::max(Clock::duration{}, now - earliestDue);
}

bool LiveMixer::mixedPast(Clock::time_point at) const
{
    const std::lock_guard lock(mutex_);
    return frameOf(at, originAt(now_())) < next_;
}

LiveMixer::Clock::time_point LiveMixer::timeOf(std::int64_t frame) const
{
    return origin_.value_or(now_()) + durationOf(frame, format_.rate);
}

void LiveMixer::keepReplaceable(std::int64_t frames)
{
    const std::lock_guard lock(mutex_);
    replaceable_ = std::max<std::int64_t>(frames, 0);
}

std::int64_t LiveMixer::earliest(std::optional<std::int64_t> replaceableFrom) const
{
    if (!replaceableFrom)
        return next_;
    // Never before what is kept, nor later than what is mixed.
    return std::clamp(*replaceableFrom, next_ - replaceable_, next_);
}

void LiveMixer::changed(std::int64_t from)
{
    if (from < next_)
        changedFrom_ = std::min(changedFrom_.value_or(from), from);
}

Mixer::VoiceId LiveMixer::start(std::shared_ptr<const Recording> recording, Clock::time_point at,
                                std::optional<std::int64_t> replaceableFrom)
{
    const std::lock_guard lock(mutex_);
    if (!recording || recording->format() != format_)
        return 0;
    // A start already mixed past (the caller ran later than the latency, or
    // let the recording's lead-in go unheard) keeps its place: what is left
    // of the recording sounds on the grid.
    std::int64_t frame = frameAt(at);
    const std::int64_t first = earliest(replaceableFrom);
    const std::int64_t sound = frame + leadInFrames(*recording);
    if (first - sound > framesIn(kHeldUp, format_.rate))
        frame = frameAt(now_());
    changed(std::max(frame, first));
    return mixer_.start(std::move(recording), frame);
}

LiveMixer::GridStart LiveMixer::startRun(std::shared_ptr<const Recording> recording, Clock::time_point at,
                                         std::optional<std::int64_t> replaceableFrom, Clock::duration margin)
{
    const std::lock_guard lock(mutex_);
    if (!recording || recording->format() != format_)
        return {};
    const std::int64_t frame = frameAt(at);
    const std::int64_t first = earliest(replaceableFrom);
    const std::int64_t heardFrom = first + framesIn(margin, format_.rate);
    const std::int64_t moved = std::max<std::int64_t>(0, heardFrom - (frame + leadInFrames(*recording)));
    changed(std::max(frame + moved, first));
    return {mixer_.start(std::move(recording), frame + moved), durationOf(moved, format_.rate)};
}

void LiveMixer::cut(Mixer::VoiceId voice, std::optional<Clock::time_point> at,
                    std::optional<std::int64_t> replaceableFrom)
{
    const std::lock_guard lock(mutex_);
    const std::int64_t first = earliest(replaceableFrom);
    const std::int64_t frame = at ? std::max(frameAt(*at), first) : first;
    if (mixer_.sounding(voice, frame))
        changed(frame);
    mixer_.cut(voice, frame);
}

std::optional<LiveMixer::Rewrite> LiveMixer::takeRewrite()
{
    const std::lock_guard lock(mutex_);
    if (!changedFrom_)
        return std::nullopt;
    Rewrite rewrite{*changedFrom_, std::vector<std::int16_t>(
                                       static_cast<std::size_t>((next_ - *changedFrom_) * format_.channels))};
    changedFrom_.reset();
    mixer_.mix(rewrite.from, rewrite.samples);
    return rewrite;
}

bool LiveMixer::sounding(Mixer::VoiceId voice) const
{
    const std::lock_guard lock(mutex_);
    return mixer_.sounding(voice, next_);
}

std::optional<LiveMixer::Clock::time_point> LiveMixer::soundsUntil() const
{
    const std::lock_guard lock(mutex_);
    const std::int64_t end = mixer_.end();
    if (end <= next_)
        return std::nullopt;
    return timeOf(end);
}

std::int64_t LiveMixer::soundEnd() const
{
    const std::lock_guard lock(mutex_);
    return mixer_.end();
}

void LiveMixer::setGain(float gain)
{
    const std::lock_guard lock(mutex_);
    mixer_.setGain(gain);
}

void LiveMixer::fill(std::span<std::int16_t> out, Clock::time_point now)
{
    std::unique_lock lock(mutex_);
    ++asks_;
    recentAsks_.emplace_back(now, now - durationOf(next_, format_.rate));
    while (recentAsks_.front().first < now - kClockWindow)
        recentAsks_.pop_front();
    mixer_.mix(next_, out);
    next_ += static_cast<std::int64_t>(out.size()) / format_.channels;
    mixer_.forget(next_ - replaceable_);
    lock.unlock();
    // awaitFlow() waits for the asks.
    asked_.notify_all();
}

void LiveMixer::awaitFlow(std::int64_t asks, std::int64_t untold)
{
    std::unique_lock lock(mutex_);
    asked_.wait_for(lock, kLongestWake, [this, asks] { return asks_ >= asks; });
    // recentAsks_ holds the latest of the asks_ asks so far.
    const auto before = asks_ - static_cast<std::int64_t>(recentAsks_.size());
    const auto forgotten = std::clamp<std::int64_t>(untold - before, 0, static_cast<std::int64_t>(recentAsks_.size()));
    recentAsks_.erase(recentAsks_.begin(), recentAsks_.begin() + forgotten);
    origin_.reset();
}

} // namespace playback
