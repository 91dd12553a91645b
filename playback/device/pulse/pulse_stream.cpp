#include "playback/device/pulse/pulse_library.h"
#include "messages/player_texts.h"
#include "messages/system_reason.h"
#include "playback/device/pulse/pulse_reason.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace playback {

namespace {

using namespace std::chrono_literals;

// libpulse, loaded on the first call (from any thread).
const LoadedTable<PulseLibrary> &pulse()
{
    static const LoadedTable<PulseLibrary> once("libpulse.so.0");
    return once;
}

// Queued on the server: ample for a busy machine to refill in time, and no
// delay to Стоп, which writes over what is queued.
constexpr auto kQueued = 80ms;
// What the server asks for at a time. A server that does not rewind runs its
// cycle by it, and a change to be heard at once waits for one cycle there.
constexpr auto kRequest = 20ms;
constexpr auto kRequestUnrewound = 10ms;
// A start this far ahead of the time it is due is written in the normal
// course; a later one (a tick held up while every core is busy) is written
// over what is queued.
constexpr auto kLatency = 30ms;
// How far ahead of what is being heard PulseAudio still takes a change.
// A sink mixes ahead of what is heard by as much as its latency: a run's
// first start written past that needs nothing rewound, and one on a sink of
// shorter latency is written that much nearer, so heard sooner.
constexpr auto kRewriteAhead = 10ms;
// A server that does not rewind (PipeWire's layer) reads a cycle's worth at
// a time, and may have read the next one by the time a change arrives: a
// change is written from a cycle and this much past what it said it read.
constexpr auto kPastRead = 2ms;
// What a start written over the queue leaves between itself and what the
// server reads, for the time it takes to come.
constexpr auto kStartMargin = 4ms;
constexpr int kChannels = 2;
constexpr std::size_t kFrameBytes = kChannels * sizeof(std::int16_t);

std::int64_t framesOf(std::chrono::microseconds duration, int rate)
{
    return duration.count() * rate / 1'000'000;
}

std::uint32_t bytesOf(std::chrono::microseconds duration, int rate)
{
    return static_cast<std::uint32_t>(framesOf(duration, rate)) * kFrameBytes;
}

// What the connection found out while it was set up.
struct Found {
    int rate = 0;
    bool rewinds = false;
};

class PulseStream final : public OutputStream {
public:
    explicit PulseStream(const PulseLibrary &pa) : pa_(pa) {}
    ~PulseStream() override;
    PulseStream(const PulseStream &) = delete;
    PulseStream &operator=(const PulseStream &) = delete;

    // False, and why in `reason`, when there is no server or no output on it.
    bool connect(std::optional<messages::Message> &reason);

    MixFormat format() const override { return mixer_->format(); }
    Mixer::VoiceId start(std::shared_ptr<const Recording> recording, Clock::time_point at) override;
    LiveMixer::GridStart startRun(std::shared_ptr<const Recording> recording, Clock::time_point at) override;
    void cut(Mixer::VoiceId voice, std::optional<Clock::time_point> at) override;
    bool sounding(Mixer::VoiceId voice) const override { return mixer_->sounding(voice); }
    void setGain(float gain) override { mixer_->setGain(gain); }
    std::optional<Clock::time_point> soundsUntil() const override { return mixer_->soundsUntil(); }
    Clock::duration latency() const override { return kLatency + queued_; }
    Clock::duration headroom() override;
    std::optional<Clock::duration> untilHeard() override;
    bool lost() const override;
    // The server asks for its whole queue at once, then for what it has
    // read: the second ask tells its clock.
    void awaitFlow() { mixer_->awaitFlow(2, 1); }

private:
    class Locked {
    public:
        explicit Locked(const PulseStream &s) : s_(s) { s_.pa_.pa_threaded_mainloop_lock(s_.loop_); }
        ~Locked() { s_.pa_.pa_threaded_mainloop_unlock(s_.loop_); }
        Locked(const Locked &) = delete;
        Locked &operator=(const Locked &) = delete;

    private:
        const PulseStream &s_;
    };

    // A libpulse callback that wakes whoever waits on the loop, whatever it is told.
    template <typename... Told> static auto wakes()
    {
        return [](Told..., void *self) {
            auto *s = static_cast<PulseStream *>(self);
            s->pa_.pa_threaded_mainloop_signal(s->loop_, 0);
        };
    }
    messages::Message reasonOf(int error) const
    {
        const char *words = pa_.pa_strerror(error);
        return pulseReason(error, words ? words : "");
    }
    messages::Message lastError() const { return reasonOf(pa_.pa_context_errno(context_)); }
    bool connectContext(std::optional<messages::Message> &reason);
    Found findOutput();
    bool connectStream(const Found &found, std::optional<messages::Message> &reason);
    void await(pa_operation *operation);
    std::optional<std::int64_t> heardFrame() const;
    void refreshTiming();
    // The first frame the server still takes a change to; `atOnce` for a
    // change to be heard at once.
    std::optional<std::int64_t> replaceableFrom(bool atOnce);
    // Where a run's first start may be written: from the first frame the
    // server still takes it to (none: only frames not yet mixed), its sound
    // `margin` after it for the time the write takes to come; `overQueue`
    // as for a start.
    struct RunStartFrom {
        std::optional<std::int64_t> replaceable;
        Clock::duration margin{};
    };
    RunStartFrom runStartFrom(bool overQueue);
    // Asks the server for its sink's latency now, for mixAhead_, and for
    // the stream's timing.
    void refreshMixAhead();
    void write(std::size_t bytes);
    void rewrite();

    const PulseLibrary &pa_;
    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    pa_stream *stream_ = nullptr;
    std::unique_ptr<LiveMixer> mixer_;
    bool rewinds_ = false;
    std::chrono::microseconds queued_ = kQueued;
    std::int64_t readFrames_ = 0; // what the server read at a time, by its last ask
    // How far past what is heard a run's first start is written (PulseAudio):
    // the sink's latency, up to kRewriteAhead.
    std::chrono::microseconds mixAhead_ = kRewriteAhead;
    std::vector<std::int16_t> buffer_;
};

bool PulseStream::connect(std::optional<messages::Message> &reason)
{
    loop_ = pa_.pa_threaded_mainloop_new();
    if (!loop_) {
        reason = reasonOf(PA_ERR_INTERNAL);
        return false;
    }
    // The output's own rate spares the server a resampler.
    return connectContext(reason) && connectStream(findOutput(), reason);
}

bool PulseStream::connectContext(std::optional<messages::Message> &reason)
{
    context_ = pa_.pa_context_new(pa_.pa_threaded_mainloop_get_api(loop_), "Слогофон");
    if (!context_) {
        reason = reasonOf(PA_ERR_INTERNAL);
        return false;
    }
    pa_.pa_context_set_state_callback(context_, wakes<pa_context *>(), this);
    if (pa_.pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0 ||
        pa_.pa_threaded_mainloop_start(loop_) < 0) {
        reason = lastError();
        return false;
    }
    const Locked lock(*this);
    for (;;) {
        const pa_context_state_t state = pa_.pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY)
            return true;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            reason = lastError();
            return false;
        }
        pa_.pa_threaded_mainloop_wait(loop_);
    }
}

void PulseStream::await(pa_operation *operation)
{
    if (!operation)
        return;
    while (pa_.pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_.pa_threaded_mainloop_wait(loop_);
    pa_.pa_operation_unref(operation);
}

Found PulseStream::findOutput()
{
    struct Query {
        PulseStream *self;
        Found found;
        std::string sink;
    } query{this, {}, {}};
    const Locked lock(*this);
    await(pa_.pa_context_get_server_info(
        context_,
        [](pa_context *, const pa_server_info *info, void *data) {
            auto *q = static_cast<Query *>(data);
            if (info) {
                q->found.rate = static_cast<int>(info->sample_spec.rate);
                q->sink = info->default_sink_name ? info->default_sink_name : "";
                // PulseAudio itself rewinds its outputs for a change to what
                // they took already; PipeWire's layer for it says otherwise.
                q->found.rewinds = info->server_name && std::string(info->server_name) == "pulseaudio";
            }
            q->self->pa_.pa_threaded_mainloop_signal(q->self->loop_, 0);
        },
        &query));
    if (!query.sink.empty())
        await(pa_.pa_context_get_sink_info_by_name(
            context_, query.sink.c_str(),
            [](pa_context *, const pa_sink_info *info, int eol, void *data) {
                auto *q = static_cast<Query *>(data);
                if (info && eol == 0) {
                    q->found.rate = static_cast<int>(info->sample_spec.rate);
                    q->found.rewinds = q->found.rewinds && (info->flags & PA_SINK_DYNAMIC_LATENCY) != 0;
                }
                q->self->pa_.pa_threaded_mainloop_signal(q->self->loop_, 0);
            },
            &query));
    query.found.rate = streamRate(query.found.rate);
    return query.found;
}

bool PulseStream::connectStream(const Found &found, std::optional<messages::Message> &reason)
{
    rewinds_ = found.rewinds;
    mixer_ = std::make_unique<LiveMixer>(MixFormat{found.rate, kChannels}, kLatency);
    const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(found.rate), kChannels};
    const Locked lock(*this);
    stream_ = pa_.pa_stream_new(context_, "Слогофон", &spec, nullptr);
    if (!stream_) {
        reason = lastError();
        return false;
    }
    pa_.pa_stream_set_state_callback(stream_, wakes<pa_stream *>(), this);
    pa_.pa_stream_set_write_callback(
        stream_, [](pa_stream *, std::size_t bytes, void *self) { static_cast<PulseStream *>(self)->write(bytes); },
        this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = bytesOf(kQueued, found.rate);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = bytesOf(found.rewinds ? kRequest : kRequestUnrewound, found.rate);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_.pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        reason = lastError();
        return false;
    }
    for (;;) {
        const pa_stream_state_t state = pa_.pa_stream_get_state(stream_);
        if (state == PA_STREAM_READY) {
            // What the server granted, which may be less than asked for.
            std::int64_t queuedFrames = framesOf(kQueued, found.rate);
            if (const pa_buffer_attr *granted = pa_.pa_stream_get_buffer_attr(stream_))
                queuedFrames = std::int64_t{granted->tlength} / static_cast<std::int64_t>(kFrameBytes);
            queued_ = std::chrono::microseconds(queuedFrames * 1'000'000 / found.rate);
            mixer_->keepReplaceable(2 * queuedFrames);
            return true;
        }
        if (!PA_STREAM_IS_GOOD(state)) {
            reason = lastError();
            return false;
        }
        pa_.pa_threaded_mainloop_wait(loop_);
    }
}

PulseStream::~PulseStream()
{
    // The fade of a sound cut at exit must be heard, not a click.
    if (stream_ && mixer_ && !lost()) {
        const auto deadline = Clock::now() + queued_ + 500ms;
        for (;;) {
            std::optional<std::int64_t> heard;
            {
                const Locked lock(*this);
                heard = heardFrame();
            }
            if (!heard || *heard >= mixer_->soundEnd() || Clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(5ms);
        }
    }
    if (loop_) {
        {
            const Locked lock(*this);
            if (stream_) {
                pa_.pa_stream_disconnect(stream_);
                pa_.pa_stream_unref(stream_);
            }
            if (context_) {
                pa_.pa_context_disconnect(context_);
                pa_.pa_context_unref(context_);
            }
        }
        pa_.pa_threaded_mainloop_stop(loop_);
        pa_.pa_threaded_mainloop_free(loop_);
    }
}

bool PulseStream::lost() const
{
    const Locked lock(*this);
    return pa_.pa_context_get_state(context_) != PA_CONTEXT_READY || pa_.pa_stream_get_state(stream_) != PA_STREAM_READY;
}

void PulseStream::write(std::size_t bytes)
{
    buffer_.resize(bytes / sizeof(std::int16_t) / kChannels * kChannels);
    if (buffer_.empty())
        return;
    mixer_->fill(buffer_, Clock::now());
    pa_.pa_stream_write(stream_, buffer_.data(), buffer_.size() * sizeof(std::int16_t), nullptr, 0, PA_SEEK_RELATIVE);
    // The server asks for what it has read: a cycle's worth, once flowing.
    readFrames_ = static_cast<std::int64_t>(buffer_.size() / kChannels);
}

std::optional<std::int64_t> PulseStream::heardFrame() const
{
    pa_usec_t time = 0;
    if (pa_.pa_stream_get_time(stream_, &time) < 0)
        return std::nullopt;
    return framesOf(std::chrono::microseconds(time), mixer_->format().rate);
}

void PulseStream::refreshTiming()
{
    await(pa_.pa_stream_update_timing_info(stream_, wakes<pa_stream *, int>(), this));
}

std::optional<std::int64_t> PulseStream::replaceableFrom(bool atOnce)
{
    const int rate = mixer_->format().rate;
    // Heard at once (Стоп): from where the server is now, not where it was
    // last heard of.
    if (atOnce)
        refreshTiming();
    if (rewinds_) {
        const auto heard = heardFrame();
        return heard ? std::optional(*heard + framesOf(kRewriteAhead, rate)) : std::nullopt;
    }
    // A server that does not rewind its output still takes a change to what
    // it has not yet read; known only just after it has said how far that
    // is, so only for a change to be heard at once.
    if (!atOnce)
        return std::nullopt;
    const pa_timing_info *timing = pa_.pa_stream_get_timing_info(stream_);
    if (!timing || timing->read_index_corrupt)
        return std::nullopt;
    return timing->read_index / static_cast<std::int64_t>(kFrameBytes) + readFrames_ + framesOf(kPastRead, rate);
}

PulseStream::RunStartFrom PulseStream::runStartFrom(bool overQueue)
{
    if (!rewinds_) {
        const auto from = replaceableFrom(overQueue);
        return {from, from ? Clock::duration{kStartMargin} : Clock::duration{}};
    }
    const auto heard = heardFrame();
    if (!heard)
        return {std::nullopt, Clock::duration{}};
    return {*heard + framesOf(mixAhead_, mixer_->format().rate), kStartMargin};
}

void PulseStream::refreshMixAhead()
{
    struct Query {
        PulseStream *self;
        pa_usec_t latency = 0;
    } query{this};
    pa_operation *sink = pa_.pa_context_get_sink_info_by_index(
        context_, pa_.pa_stream_get_device_index(stream_),
        [](pa_context *, const pa_sink_info *info, int eol, void *data) {
            auto *q = static_cast<Query *>(data);
            if (info && eol == 0)
                q->latency = info->configured_latency;
            q->self->pa_.pa_threaded_mainloop_signal(q->self->loop_, 0);
        },
        &query);
    // Where the server is now, in the same round trip: the margin is small.
    refreshTiming();
    await(sink);
    // None told: as far ahead as a change is taken at all.
    const std::chrono::microseconds latency(query.latency);
    mixAhead_ = latency > std::chrono::microseconds{0} ? std::min<std::chrono::microseconds>(latency, kRewriteAhead)
                                                       : std::chrono::microseconds{kRewriteAhead};
}

void PulseStream::rewrite()
{
    const auto changed = mixer_->takeRewrite();
    if (!changed || changed->samples.empty())
        return;
    pa_.pa_stream_write(stream_, changed->samples.data(), changed->samples.size() * sizeof(std::int16_t), nullptr,
                     changed->from * static_cast<std::int64_t>(kFrameBytes), PA_SEEK_ABSOLUTE);
}

Mixer::VoiceId PulseStream::start(std::shared_ptr<const Recording> recording, Clock::time_point at)
{
    const Locked lock(*this);
    // A server that does not rewind hears a start it has not yet read only
    // when asked how far it has read.
    const bool overQueue = !rewinds_ && mixer_->mixedPast(at);
    const Mixer::VoiceId voice = mixer_->start(std::move(recording), at, replaceableFrom(overQueue));
    rewrite();
    return voice;
}

LiveMixer::GridStart PulseStream::startRun(std::shared_ptr<const Recording> recording, Clock::time_point at)
{
    const Locked lock(*this);
    const auto from = runStartFrom(mixer_->mixedPast(at));
    const auto started = mixer_->startRun(std::move(recording), at, from.replaceable, from.margin);
    rewrite();
    return started;
}

PulseStream::Clock::duration PulseStream::headroom()
{
    const Locked lock(*this);
    // A run begins: its sink's latency may have changed since the last one.
    if (rewinds_)
        refreshMixAhead();
    // Less the time the start may take to come.
    const auto from = runStartFrom(true);
    return std::max(Clock::duration{}, mixer_->headroom(from.replaceable) - from.margin);
}

std::optional<PulseStream::Clock::duration> PulseStream::untilHeard()
{
    const Locked lock(*this);
    refreshTiming();
    const auto heard = heardFrame();
    if (!heard)
        return std::nullopt;
    const std::int64_t left = std::max<std::int64_t>(0, mixer_->soundEnd() - *heard);
    return std::chrono::microseconds(left * 1'000'000 / mixer_->format().rate);
}

void PulseStream::cut(Mixer::VoiceId voice, std::optional<Clock::time_point> at)
{
    const Locked lock(*this);
    mixer_->cut(voice, at, replaceableFrom(!at));
    rewrite();
}

} // namespace

std::unique_ptr<OutputStream> openPulseStream(WayFailures &failures)
{
    const LoadedTable<PulseLibrary> &library = pulse();
    if (const PulseLibrary *pa = library.get())
        return openPulseStream(*pa, failures);
    failures.add(messages::onWay(wayName("pulseaudio"), library.failure()));
    return nullptr;
}

std::unique_ptr<OutputStream> openPulseStream(const PulseLibrary &pa, WayFailures &failures)
{
    auto stream = std::make_unique<PulseStream>(pa);
    std::optional<messages::Message> why;
    if (!stream->connect(why)) {
        failures.add(messages::onWay(wayName("pulseaudio"), why.value_or(messages::player::unknownErrorCode)));
        return nullptr;
    }
    stream->awaitFlow();
    return stream;
}

} // namespace playback
