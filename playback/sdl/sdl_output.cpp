#include "sdl_output.h"

#include "messages/player_texts.h"
#include "playback/device_error.h"
#include "quiet_alsa.h"
#include "sdl_library.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace playback {

namespace {

using namespace std::chrono_literals;

std::atomic<bool> outputExists{false};

// A buffer of about 43 ms (2048 frames at 44.1 or 48 kHz): the sound server
// holds little more than one, and with every core busy our thread may be
// late by half that; 21 ms gave a gap or two a minute then. It is inaudible
// against the 300 ms grid, since every sound is late by the same latency.
constexpr double kBufferSeconds = 0.04;
// How late a tick may run (a first recording decoded while every core is
// busy takes tens of ms) without its sound being cut short at its start.
constexpr auto kLatencyMargin = 75ms;
// How long the output stays open after the last sound.
constexpr auto kIdleClose = 3s;
constexpr int kUsualRate = 48000;
// The longest a sound server is waited for once it took our stream.
constexpr auto kLongestWake = 2500ms;

int bufferFrames(int rate)
{
    int frames = 256;
    while (frames < rate * kBufferSeconds)
        frames *= 2;
    return frames;
}

std::string sdlReason(const SdlLibrary &sdl)
{
    return sdl.GetError();
}

void mixInto(void *mixer, Uint8 *stream, int bytes)
{
    const auto now = LiveMixer::Clock::now();
    static_cast<LiveMixer *>(mixer)->fill(
        {reinterpret_cast<std::int16_t *>(stream), static_cast<std::size_t>(bytes) / sizeof(std::int16_t)}, now);
}

// A sound server may take the first buffers and then no more for a while:
// PulseAudio's null sink, just loaded, renders 2 s ahead before it hears of
// our latency. Its clock is told by the asks after that.
void awaitFlow(LiveMixer &mixer)
{
    const auto deadline = LiveMixer::Clock::now() + kLongestWake;
    while (mixer.asks() < 4 && LiveMixer::Clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    mixer.restartClock();
}

DeviceError noAudioDevice(const std::string &reason)
{
    namespace texts = messages::player;
    return DeviceError(messages::Message(
        texts::noAudioDevice, {reason.empty() ? messages::Message(texts::unknownErrorCode) : messages::Message(reason)}));
}

struct Opened {
    SDL_AudioDeviceID device = 0;
    std::unique_ptr<LiveMixer> mixer;
};

// The default output of the driver SDL has just started, or why there is none.
Opened openDevice(const SdlLibrary &sdl, std::string &reason)
{
    SDL_AudioSpec spec{};
    int rate = kUsualRate;
    // The output's own rate spares the server a resampler.
    if (sdl.GetDefaultAudioInfo(nullptr, &spec, 0) == 0 && spec.freq >= 8000 && spec.freq <= 384000)
        rate = spec.freq;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(bufferFrames(rate));
    want.callback = mixInto;
    // The mixer exists before the device, since the callback may run at once.
    auto mixer = std::make_unique<LiveMixer>(MixFormat{rate, 2}, 0ns);
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = sdl.OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        reason = sdlReason(sdl);
        return {};
    }
    // SDL converts to what the device takes; our mix keeps its format.
    const auto buffer = std::chrono::nanoseconds(std::int64_t{have.samples} * 1'000'000'000 / have.freq);
    // Opened paused: nothing is mixed before the latency is known.
    mixer->setLatency(buffer + kLatencyMargin);
    sdl.PauseAudioDevice(device, 0);
    awaitFlow(*mixer);
    return {device, std::move(mixer)};
}

// PulseAudio first (and PipeWire's layer for it), then PipeWire alone, then
// the sound card itself; SDL's own order finds no PipeWire without its pulse
// layer. A driver the user names is the only one tried.
Opened openFirstOutput(std::string &reason)
{
    const char *named = std::getenv("SDL_AUDIODRIVER");
    std::vector<const char *> drivers{"pulseaudio", "pipewire", "alsa"};
    if (named && *named)
        drivers = {named};
    reason.clear();
    const SdlLibrary *sdl = playback::sdl(reason);
    if (!sdl)
        return {};
    for (const char *driver : drivers) {
        if (std::string(driver).find("alsa") != std::string::npos)
            quietAlsa();
        sdl->SetHint(SDL_HINT_AUDIODRIVER, driver);
        sdl->ClearError();
        if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (reason.empty() || drivers.size() == 1)
                reason = sdlReason(*sdl);
            continue;
        }
        std::string why;
        Opened opened = openDevice(*sdl, why);
        if (opened.device != 0)
            return opened;
        // A driver that started and then found no device says the most.
        reason = why;
        sdl->QuitSubSystem(SDL_INIT_AUDIO);
    }
    sdl->ResetHint(SDL_HINT_AUDIODRIVER);
    return {};
}

} // namespace

SdlOutput::SdlOutput()
{
    if (outputExists.exchange(true))
        throw std::logic_error("Only one SdlOutput may exist at a time");
    watcher_ = std::thread([this] {
        watch();
        // SDL keeps its error text per thread, freed only for threads of its own.
        if (const SdlLibrary *sdl = sdlIfLoaded())
            sdl->TLSCleanup();
    });
}

SdlOutput::~SdlOutput()
{
    {
        const std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    wake_.notify_all();
    watcher_.join();
    std::unique_lock lock(mutex_);
    // The fade of a sound cut at exit must be heard, not a click.
    if (mixer_)
        if (const auto until = mixer_->soundsUntil(); until && *until < Clock::now() + 500ms)
            std::this_thread::sleep_until(*until + 20ms);
    closeLocked();
    if (const SdlLibrary *sdl = sdlIfLoaded())
        sdl->Quit();
    outputExists = false;
}

void SdlOutput::touch()
{
    lastUse_ = Clock::now();
    wake_.notify_all();
}

void SdlOutput::openLocked()
{
    // SDL marks a device that went away (a sound server that quit, a card
    // unplugged) as stopped; the output starts again on whatever there is now.
    if (device_ != 0 && sdlIfLoaded()->GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED)
        return;
    closeLocked();
    std::string reason;
    Opened opened = openFirstOutput(reason);
    if (opened.device == 0) {
        failure_ = reason;
        return;
    }
    failure_.reset();
    device_ = opened.device;
    mixer_ = std::move(opened.mixer);
}

void SdlOutput::closeLocked()
{
    if (device_ == 0)
        return;
    const SdlLibrary *sdl = sdlIfLoaded();
    sdl->CloseAudioDevice(device_);
    device_ = 0;
    mixer_.reset();
    // The driver too: PulseAudio's keeps a connection and a thread otherwise.
    sdl->QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlOutput::watch()
{
    std::unique_lock lock(mutex_);
    while (!quitting_) {
        if (wanted_) {
            wanted_ = false;
            openLocked();
            lastUse_ = Clock::now();
            continue;
        }
        if (device_ == 0) {
            wake_.wait(lock);
            continue;
        }
        Clock::time_point idleFrom = lastUse_;
        const auto until = mixer_->soundsUntil();
        if (until)
            idleFrom = std::max(idleFrom, *until);
        // A sound still to come is never cut off by the closing, even when
        // the output lags behind the clock it was placed by.
        if (until && Clock::now() >= idleFrom)
            idleFrom = Clock::now();
        if (Clock::now() >= idleFrom + kIdleClose) {
            closeLocked();
            continue;
        }
        wake_.wait_until(lock, idleFrom + kIdleClose);
    }
}

void SdlOutput::prepare()
{
    const std::lock_guard lock(mutex_);
    wanted_ = true;
    touch();
}

MixFormat SdlOutput::open()
{
    const std::lock_guard lock(mutex_);
    openLocked();
    touch();
    if (!mixer_)
        throw noAudioDevice(failure_.value_or(std::string()));
    return mixer_->format();
}

std::shared_ptr<const Recording> SdlOutput::load(const SoundFile &file)
{
    return recordings_.load(file, open());
}

Mixer::VoiceId SdlOutput::start(std::shared_ptr<const Recording> recording, Clock::time_point at)
{
    const std::lock_guard lock(mutex_);
    // Closed since the open (idle for long, or the device went away): once more.
    openLocked();
    touch();
    return mixer_ ? mixer_->start(std::move(recording), at) : 0;
}

void SdlOutput::cut(Mixer::VoiceId voice, std::optional<Clock::time_point> at)
{
    const std::lock_guard lock(mutex_);
    if (mixer_)
        mixer_->cut(voice, at);
    touch();
}

bool SdlOutput::sounding(Mixer::VoiceId voice) const
{
    const std::lock_guard lock(mutex_);
    return mixer_ && mixer_->sounding(voice);
}

bool SdlOutput::sounding() const
{
    const std::lock_guard lock(mutex_);
    return mixer_ && mixer_->soundsUntil().has_value();
}

bool SdlOutput::isOpen() const
{
    const std::lock_guard lock(mutex_);
    return device_ != 0;
}

SdlOutput::Clock::duration SdlOutput::latency() const
{
    const std::lock_guard lock(mutex_);
    return mixer_ ? mixer_->latency() : Clock::duration{};
}

} // namespace playback
