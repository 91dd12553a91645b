#include "device_output.h"

#include "messages/player_texts.h"
#include "playback/lead_in.h"
#include "playback/playback_error.h"
#include "sound_ways.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string_view>
#include <stdexcept>
#include <utility>
#include <vector>

namespace playback {

namespace {

using namespace std::chrono_literals;

std::atomic<bool> outputExists{false};

// The card has taken the last samples a latency after the mixer has mixed
// them; this is how long it may then take to sound them.
constexpr std::chrono::milliseconds kCardDrain{100};
// A server tells a frame played as its cycle takes it (PipeWire's a quantum
// at a time), before the card has sounded all of it: what the output waits
// more once the server says the last sound has been played.
constexpr std::chrono::milliseconds kHeardMargin{20};

// Why the output cannot open: every way tried and why each failed, in one
// line; first that the sound server went away, when it did.
PlaybackError noAudioDevice(messages::Message reason, bool serverGone)
{
    namespace texts = messages::player;
    return PlaybackError(
        messages::Message(serverGone ? texts::soundServerGone : texts::noAudioDevice, {std::move(reason)}));
}

// The ways a stream is opened on in a protocol of their own, each by its
// way's name; every other way is one of SDL's drivers.
struct OwnWay {
    std::string_view way;
    std::unique_ptr<OutputStream> (*open)(WayFailures &failures);
};
constexpr OwnWay kOwnWays[] = {
    {"pulseaudio", openPulseStream},
};

// The first of the machine's ways that opens: those of their own first, then
// SDL's drivers in one go (SDL has one audio subsystem per process).
std::unique_ptr<OutputStream> openStream(WayFailures &failures)
{
    std::vector<std::string> throughSdl;
    for (const std::string &way : soundWays()) {
        const auto own = std::find_if(std::begin(kOwnWays), std::end(kOwnWays),
                                      [&way](const OwnWay &known) { return known.way == way; });
        if (own == std::end(kOwnWays)) {
            throughSdl.push_back(way);
            continue;
        }
        if (auto stream = own->open(failures))
            return stream;
    }
    return throughSdl.empty() ? nullptr : openSdlStream(throughSdl, failures);
}

} // namespace

DeviceOutput::DeviceOutput(Clock::duration keepOpen) : keepOpen_(keepOpen)
{
    if (outputExists.exchange(true))
        throw std::logic_error("Only one DeviceOutput may exist at a time");
    watcher_ = std::thread([this] { watch(); });
}

DeviceOutput::~DeviceOutput()
{
    {
        const std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    wake_.notify_all();
    watcher_.join();
    const std::lock_guard lock(mutex_);
    closeLocked();
    outputExists = false;
}

void DeviceOutput::touch()
{
    lastUse_ = Clock::now();
    wake_.notify_all();
}

void DeviceOutput::openLocked(std::unique_lock<std::mutex> &lock)
{
    // Another thread's open under way gives the stream.
    wake_.wait(lock, [this] { return !opening_; });
    // A device that went away: start again on whatever there is now.
    if (stream_ && !stream_->lost())
        return;
    if (stream_) {
        lost_ = true;
        countLossLocked();
    }
    std::unique_ptr<OutputStream> gone = std::move(stream_);
    // An open takes a sound server's round trips: what the players ask
    // meanwhile (a press of Сказать, Стоп) does not wait for it.
    opening_ = true;
    lock.unlock();
    gone.reset();
    WayFailures failures;
    std::unique_ptr<OutputStream> opened = openStream(failures);
    lock.lock();
    opening_ = false;
    stream_ = std::move(opened);
    lossCounted_ = false;
    wake_.notify_all();
    if (!stream_) {
        failure_ = failures.line();
        return;
    }
    failure_.reset();
    lost_ = false;
    stream_->setGain(gain_);
}

void DeviceOutput::closeLocked()
{
    // A stream that went away is a loss, also when it is closed as idle first.
    countLossLocked();
    stream_.reset();
}

void DeviceOutput::watch()
{
    std::unique_lock lock(mutex_);
    while (!quitting_) {
        if (wanted_) {
            wanted_ = false;
            openLocked(lock);
            if (stream_)
                recordings_.prepare(std::exchange(run_, {}), stream_->format(), pitch_);
            lastUse_ = Clock::now();
            continue;
        }
        if (!stream_) {
            wake_.wait(lock);
            continue;
        }
        Clock::time_point idleFrom = lastUse_;
        const auto until = stream_->soundsUntil();
        if (until)
            idleFrom = std::max(idleFrom, *until);
        // A sound still to come is never cut off by the closing, even when
        // the output lags behind the clock it was placed by.
        if (until && Clock::now() >= idleFrom)
            idleFrom = Clock::now();
        if (Clock::now() >= idleFrom + keepOpen_) {
            closeLocked();
            continue;
        }
        wake_.wait_until(lock, idleFrom + keepOpen_);
    }
}

void DeviceOutput::prepare(const std::vector<SoundFile> &run)
{
    // At once, not when the output is open: a load that follows straight
    // away (a single recording played) must look at its file anew.
    recordings_.checkAgain();
    const std::lock_guard lock(mutex_);
    wanted_ = true;
    run_ = run;
    touch();
}

MixFormat DeviceOutput::open()
{
    std::unique_lock lock(mutex_);
    openLocked(lock);
    touch();
    if (!stream_)
        throw noAudioDevice(failure_.value_or(messages::Message(messages::player::unknownErrorCode)), lost_);
    return stream_->format();
}

std::shared_ptr<const Recording> DeviceOutput::load(const SoundFile &file)
{
    const MixFormat format = open();
    double pitch = 1.0;
    {
        const std::lock_guard lock(mutex_);
        pitch = pitch_;
    }
    return recordings_.load(file, format, pitch);
}

Mixer::VoiceId DeviceOutput::start(std::shared_ptr<const Recording> recording, Clock::time_point at)
{
    std::unique_lock lock(mutex_);
    // Closed since the open (idle for long, or the device went away): once more.
    openLocked(lock);
    touch();
    if (!stream_)
        return 0;
    if (!std::exchange(gridNext_, false))
        return stream_->start(std::move(recording), at);
    const LiveMixer::GridStart started = stream_->startRun(std::move(recording), at);
    moved_ = started.moved;
    return started.voice;
}

void DeviceOutput::beginRun()
{
    const std::lock_guard lock(mutex_);
    gridNext_ = true;
    moved_ = {};
}

std::chrono::nanoseconds DeviceOutput::takeMoved()
{
    const std::lock_guard lock(mutex_);
    gridNext_ = false;
    return std::exchange(moved_, {});
}

void DeviceOutput::cut(Mixer::VoiceId voice, std::optional<Clock::time_point> at)
{
    const std::lock_guard lock(mutex_);
    if (stream_)
        stream_->cut(voice, at);
    touch();
}

bool DeviceOutput::sounding(Mixer::VoiceId voice) const
{
    const std::lock_guard lock(mutex_);
    return stream_ && stream_->sounding(voice);
}

void DeviceOutput::setGain(float gain)
{
    const std::lock_guard lock(mutex_);
    gain_ = gain;
    if (stream_)
        stream_->setGain(gain_);
}

void DeviceOutput::setPitch(double pitch)
{
    const std::lock_guard lock(mutex_);
    pitch_ = pitch;
}

bool DeviceOutput::sounding() const
{
    const std::lock_guard lock(mutex_);
    return stream_ && stream_->soundsUntil().has_value();
}

bool DeviceOutput::isOpen() const
{
    const std::lock_guard lock(mutex_);
    return stream_ != nullptr;
}

void DeviceOutput::countLossLocked()
{
    if (stream_ && !lossCounted_ && stream_->lost()) {
        lossCounted_ = true;
        ++losses_;
    }
}

std::uint64_t DeviceOutput::losses()
{
    const std::lock_guard lock(mutex_);
    countLossLocked();
    return losses_;
}

DeviceOutput::Clock::duration DeviceOutput::latency() const
{
    const std::lock_guard lock(mutex_);
    return stream_ ? stream_->latency() : Clock::duration{};
}

DeviceOutput::Clock::duration DeviceOutput::headroom()
{
    const std::lock_guard lock(mutex_);
    return stream_ ? stream_->headroom() : Clock::duration{};
}

std::optional<DeviceOutput::Clock::duration> DeviceOutput::untilHeard()
{
    const std::lock_guard lock(mutex_);
    return stream_ ? stream_->untilHeard() : std::nullopt;
}

RingOut ringOutOf(const std::shared_ptr<DeviceOutput> &output)
{
    return {[output] { return output->sounding(); },
            [output] {
                using std::chrono::milliseconds;
                const auto most = std::chrono::duration_cast<milliseconds>(output->latency()) + kCardDrain;
                const auto left = output->untilHeard();
                return left ? std::min(std::chrono::ceil<milliseconds>(*left) + kHeardMargin, most) : most;
            }};
}

LeadIn runLeadOf(const std::shared_ptr<DeviceOutput> &output)
{
    return {[output](const SoundFile &first) {
                try {
                    const auto recording = output->load(first);
                    output->beginRun();
                    return std::chrono::floor<std::chrono::milliseconds>(leadInOf(*recording) + output->headroom());
                } catch (const PlaybackError &) {
                    return std::chrono::milliseconds{0};
                }
            },
            [output] { return output->takeMoved(); }};
}

} // namespace playback
