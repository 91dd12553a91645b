#include "live_mixer.h"

#include <algorithm>

namespace playback {

namespace {

using namespace std::chrono_literals;

// A sound card's clock and the system's part slowly; past this the voices
// are placed afresh, and one onset moves by that much.
constexpr auto kMostDrift = 4ms;
// A start due this long ago was held up (by an output that woke slowly, say),
// not merely late: it starts now, whole, rather than mostly cut away.
constexpr auto kHeldUp = 100ms;

std::chrono::nanoseconds durationOf(std::int64_t frames, int rate)
{
    return std::chrono::nanoseconds(frames * 1'000'000'000 / rate);
}

} // namespace

LiveMixer::LiveMixer(MixFormat format, Clock::duration latency)
    : format_(format), latency_(latency), mixer_(format)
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

std::int64_t LiveMixer::frameAt(Clock::time_point at)
{
    const auto toFrame = [this](Clock::time_point t) {
        const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t + latency_ - *origin_).count();
        // Rounded to the nearest frame, so that a grid of whole frames stays exact.
        return (ns * format_.rate + 500'000'000) / 1'000'000'000;
    };
    const auto now = Clock::now();
    if (!earliest_) // nothing asked yet: the next frame goes now
        latest_ = earliest_ = now - durationOf(next_, format_.rate);
    if (!origin_ || *origin_ - *earliest_ > kMostDrift)
        origin_ = earliest_; // the output runs ahead of the system's clock
    // Now plus the latency is always yet to be mixed, unless the output
    // stalled or runs behind: then its latest ask tells the time.
    if (toFrame(now) < next_)
        origin_ = earliest_ = latest_;
    return toFrame(at);
}

LiveMixer::Clock::time_point LiveMixer::timeOf(std::int64_t frame) const
{
    return origin_.value_or(Clock::now()) + durationOf(frame, format_.rate);
}

Mixer::VoiceId LiveMixer::start(std::shared_ptr<const Recording> recording, Clock::time_point at)
{
    const std::lock_guard lock(mutex_);
    if (!recording || recording->format() != format_)
        return 0;
    // A start already mixed past (the caller ran later than the latency)
    // keeps its place: what is left of the recording sounds on the grid.
    const auto now = Clock::now();
    return mixer_.start(std::move(recording), frameAt(now - at > kHeldUp ? now : at));
}

void LiveMixer::cut(Mixer::VoiceId voice, Clock::time_point at)
{
    const std::lock_guard lock(mutex_);
    mixer_.cut(voice, std::max(frameAt(at), next_));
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

void LiveMixer::fill(std::span<std::int16_t> out, Clock::time_point now)
{
    const std::lock_guard lock(mutex_);
    ++asks_;
    latest_ = now - durationOf(next_, format_.rate);
    earliest_ = earliest_ ? std::min(*earliest_, *latest_) : *latest_;
    mixer_.mix(next_, out);
    next_ += static_cast<std::int64_t>(out.size()) / format_.channels;
    mixer_.forget(next_);
}

std::int64_t LiveMixer::asks() const
{
    const std::lock_guard lock(mutex_);
    return asks_;
}

void LiveMixer::restartClock()
{
    const std::lock_guard lock(mutex_);
    latest_.reset();
    earliest_.reset();
    origin_.reset();
}

} // namespace playback
