#pragma once

#include "mixer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace playback {

// The mixer of a sound output that takes its frames as it needs them. Each
// voice starts, and each cut falls, at the steady-clock time it is meant for
// plus one constant latency, placed to the frame: whatever the output's
// buffer, and however late the caller ran within that latency. So the onsets
// of a run keep its grid to the sample. An output that keeps what it was
// given queued where it can still be replaced may take a change even to
// frames mixed already, and writes them again (takeRewrite()). Thread-safe:
// the output's thread calls fill(), the players everything else.
class LiveMixer {
public:
    using Clock = std::chrono::steady_clock;
    // Frames mixed already that a start or a cut has changed, mixed again.
    struct Rewrite {
        std::int64_t from;
        std::vector<std::int16_t> samples;
    };

    // `latency` must cover one buffer of the output and the caller's lateness.
    // `now` tells the time (the steady clock; tests pass their own).
    LiveMixer(MixFormat format, Clock::duration latency, std::function<Clock::time_point()> now = Clock::now);

    const MixFormat &format() const { return format_; }
    Clock::duration latency() const;
    void setLatency(Clock::duration latency);

    // How many of the frames mixed last the output can still replace; the
    // voices they hold are kept that long. None by default.
    void keepReplaceable(std::int64_t frames);

    // As Mixer's, for the frames not yet mixed.
    void setGain(float gain);

    // `replaceableFrom`: the first frame the output can still replace (none:
    // only frames not yet mixed); nothing changes before it. Ignored for a
    // recording of another format.
    Mixer::VoiceId start(std::shared_ptr<const Recording> recording, Clock::time_point at,
                         std::optional<std::int64_t> replaceableFrom = std::nullopt);
    // The first start of a run, which sets its grid: as start(), but
    // never where any of the recording's sound would go unheard, and `margin`
    // past the first frame the output still takes. A caller held up between
    // asking headroom() and starting finds the voice placed later than `at`,
    // by `moved`, and moves the run's later starts with it.
    struct GridStart {
        Mixer::VoiceId voice = 0;
        std::chrono::nanoseconds moved{0};
    };
    GridStart startRun(std::shared_ptr<const Recording> recording, Clock::time_point at,
                       std::optional<std::int64_t> replaceableFrom, Clock::duration margin);
    // `at` none: as soon as the output can.
    void cut(Mixer::VoiceId voice, std::optional<Clock::time_point> at,
             std::optional<std::int64_t> replaceableFrom = std::nullopt);
    // How long before now a start may be due and still sound from its
    // first frame, given `replaceableFrom` as for start(): a run that begins
    // that much in the past is heard at once, its grid kept.
    Clock::duration headroom(std::optional<std::int64_t> replaceableFrom = std::nullopt) const;
    // Whether a start due at `at` would fall before the frames not yet
    // mixed, where only an output that can replace them hears it.
    bool mixedPast(Clock::time_point at) const;
    // What the starts and cuts since the last call changed of the frames
    // mixed already; none when they changed nothing mixed.
    std::optional<Rewrite> takeRewrite();
    bool sounding(Mixer::VoiceId voice) const;
    // When the last of what sounds will have been mixed; none when all is silent.
    std::optional<Clock::time_point> soundsUntil() const;
    // The frame at which the last voice still kept ends (0 for none).
    std::int64_t soundEnd() const;

    // The output's thread: the next frames, asked for at `now`.
    void fill(std::span<std::int16_t> out, Clock::time_point now);
    // Waits (at most 2.5 s) until an output just opened has asked `asks`
    // times, then forgets what the first `untold` of them told of its clock:
    // a server may take the first buffers at once, or take some and then
    // none for a while (PulseAudio's null sink, just loaded, renders 2 s
    // ahead before it hears of our latency), and a start placed by them
    // would fall where the output has mixed already. The asks kept place
    // the first start; with none, it goes as if the next frame were due now,
    // up to a buffer later than need be.
    void awaitFlow(std::int64_t asks, std::int64_t untold);

private:
    // Frame 0 in steady time for an event now, as frameAt() places it.
    Clock::time_point originAt(Clock::time_point now) const;
    std::int64_t frameAt(Clock::time_point at);
    std::int64_t frameOf(Clock::time_point at, Clock::time_point origin) const;
    std::int64_t earliest(std::optional<std::int64_t> replaceableFrom) const;
    void changed(std::int64_t from);
    Clock::time_point timeOf(std::int64_t frame) const;

    const MixFormat format_;
    const std::function<Clock::time_point()> now_;
    Clock::duration latency_;
    mutable std::mutex mutex_;
    Mixer mixer_;
    std::int64_t next_ = 0; // the first frame not yet mixed
    std::int64_t replaceable_ = 0;
    std::optional<std::int64_t> changedFrom_;
    std::int64_t asks_ = 0;
    std::condition_variable asked_;
    // When frame 0 was due by each ask of the last second: the output asks
    // on time or late but never early, so the earliest of them is its clock.
    std::deque<std::pair<Clock::time_point, Clock::time_point>> recentAsks_;
    // Frame 0 in steady time, as the voices of a run are placed: kept for the
    // whole run, so that its onsets keep their grid to the frame in the
    // output's own clock, unless that clock drifts far from the system's.
    std::optional<Clock::time_point> origin_;
    std::optional<Clock::time_point> lastEvent_;
};

} // namespace playback
