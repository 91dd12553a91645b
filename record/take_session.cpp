#include "take_session.h"


#include <utility>

namespace record {

namespace {

// Behind the clock by this much, the input has stopped; a sound server that
// has just woken up may take a second or two to start sending.
constexpr double kInputStalledMs = 3000;

} // namespace

TakeSession::TakeSession(Capture &capture, const voice::Rules &rules, Clock clock)
    : capture_(capture), rules_(rules), clock_(std::move(clock))
{
}

void TakeSession::start(const CodeInfo &code)
{
    stop();
    capture_.start();
    VoiceActivity::Settings settings;
    settings.rate = capture_.rate();
    activity_.emplace(settings);
    listenedFor_ = code;
    roomKnown_ = false;
    started_ = clock_();
}

void TakeSession::stop()
{
    if (!activity_)
        return;
    capture_.stop();
    activity_.reset();
}

double TakeSession::listenedMs() const
{
    return std::chrono::duration<double, std::milli>(clock_() - started_).count();
}

TakeSession::Heard TakeSession::hear()
{
    if (!activity_)
        return Heard::nothing;
    const std::vector<float> samples = capture_.take();
    switch (activity_->hear(samples)) {
    case VoiceActivity::State::waiting:
    case VoiceActivity::State::hearing: {
        // A microphone unplugged, or a sound server gone, sends nothing more:
        // listening would never end.
        const double behindMs = listenedMs() - 1000.0 * double(activity_->heard()) / capture_.rate();
        if (behindMs > kInputStalledMs) {
            stop();
            return Heard::stalled;
        }
        // «Говорите» waits for the room's level: a voice heard before it would
        // be taken for the room and never heard.
        if (!roomKnown_ && activity_->roomKnown()) {
            roomKnown_ = true;
            return Heard::roomKnown;
        }
        return Heard::nothing;
    }
    case VoiceActivity::State::done:
        return cutHeard();
    case VoiceActivity::State::silence:
        stop();
        return Heard::onlySilence;
    }
    return Heard::nothing;
}

TakeSession::Heard TakeSession::cutHeard()
{
    const int rate = capture_.rate();
    const double soundEndedMs = 1000.0 * double(activity_->soundEndedAt()) / rate;
    const voice::Take heard{activity_->take(), rate};
    const double soundStart = activity_->soundBeganAt();
    stop();
    try {
        const voice::Cut cut = cutTake(*listenedFor_, heard, soundStart, rules_);
        pending_.put(listenedFor_->code, cut.recording);
    } catch (const TakeError &e) {
        refusal_ = e.message();
        return Heard::refused;
    }
    // From the end of the sound, counted from when listening began: the
    // input's own delay makes this a little more, never less.
    lastLatency_ = listenedMs() - soundEndedMs;
    return Heard::take;
}

} // namespace record
