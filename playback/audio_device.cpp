#include "audio_device.h"

#include "device_error.h"
#include "messages/player_texts.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace playback {

namespace {

std::atomic<bool> deviceExists{false};

// A channel starts only at the next mixing buffer, so the buffer bounds how
// far an onset strays from its tick. About 6 ms (256 frames at 44.1 or 48 kHz)
// kept onsets within ±3 ms on PulseAudio; half of that underran every few
// seconds, twice that strayed up to 8 ms.
constexpr double kBufferSeconds = 0.006;
constexpr int kUsualRate = 44100;

// The output's own rate spares the server a resampler; SDL converts our mix.
int outputRate()
{
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(nullptr, &spec, 0) == 0 && spec.freq >= 8000 && spec.freq <= 384000)
        return spec.freq;
    return kUsualRate;
}

int bufferFrames(int rate)
{
    int frames = 1;
    while (frames * 2 <= rate * kBufferSeconds)
        frames *= 2;
    return frames;
}

// A sound server may take the first buffers and then no more for a while:
// PulseAudio's null sink, woken up, renders 2 s ahead before it hears of our
// low latency. Sounds started meanwhile would never be heard.
void awaitFlowingOutput()
{
    std::atomic<int> mixed{0};
    Mix_SetPostMix([](void *count, Uint8 *, int) { ++*static_cast<std::atomic<int> *>(count); }, &mixed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (mixed < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Mix_SetPostMix(nullptr, nullptr);
}

// SDL tells of an output that went away (a sound server that quit, a device
// unplugged) only by an event; the mixer itself plays on into nothing.
bool outputLost()
{
    SDL_PumpEvents();
    SDL_Event event;
    bool lost = false;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_AUDIODEVICEREMOVED, SDL_AUDIODEVICEREMOVED) > 0)
        lost = lost || event.adevice.iscapture == 0;
    return lost;
}

DeviceError noAudioDevice(const std::string &reason)
{
    namespace texts = messages::player;
    return DeviceError(messages::Message(
        texts::noAudioDevice, {reason.empty() ? messages::Message(texts::unknownErrorCode) : messages::Message(reason)}));
}

} // namespace

AudioDevice::AudioDevice()
{
    if (deviceExists.exchange(true))
        throw std::logic_error("Only one AudioDevice may exist at a time");
}

AudioDevice::AudioDevice(MixFormat format) : AudioDevice()
{
    // Thrown from here, the destructor runs and frees the place.
    if (format.rate < 8000 || format.rate > 384000 || format.channels < 1 || format.channels > 8)
        throw std::invalid_argument("Unsupported mix format");
    silent_ = format;
}

AudioDevice::~AudioDevice()
{
    if (open_) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }
    deviceExists = false;
}

void AudioDevice::open()
{
    if (open_ && !outputLost())
        return;
    if (open_) {
        // Start again on whatever output there is now, or say why not.
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        open_ = false;
    }
    if (silent_) {
        openSilent(*silent_);
        return;
    }
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Слогофон");
    // SDL would turn SIGINT and SIGTERM into quit events nobody reads, and the
    // program could then only be killed.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL keeps the last error even after a success.
    SDL_ClearError();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw noAudioDevice(SDL_GetError());
    const int rate = outputRate();
    // Recordings of any rate and layout are converted to the mix as they load.
    if (Mix_OpenAudioDevice(rate, AUDIO_S16SYS, 2, bufferFrames(rate), nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw noAudioDevice(reason);
    }
    open_ = true;
    allocateChannels();
    awaitFlowingOutput();
}

void AudioDevice::openSilent(MixFormat format)
{
    // Whatever driver the environment names: a render must not need, or
    // hold, the sound card.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    SDL_ClearError();
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!started)
        throw noAudioDevice(SDL_GetError());
    // No changes allowed: recordings must decode to exactly this format.
    if (Mix_OpenAudioDevice(format.rate, AUDIO_S16SYS, format.channels, 1024, nullptr, 0) != 0) {
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw noAudioDevice(reason);
    }
    open_ = true;
    allocateChannels();
}

MixFormat AudioDevice::format() const
{
    int rate = 0;
    Uint16 sampleFormat = 0;
    int channels = 0;
    if (!open_ || Mix_QuerySpec(&rate, &sampleFormat, &channels) == 0)
        return {};
    return {rate, channels};
}

int AudioDevice::claimChannel()
{
    auto free = std::find(claimed_.begin(), claimed_.end(), false);
    if (free == claimed_.end())
        free = claimed_.insert(claimed_.end(), false);
    *free = true;
    if (open_)
        allocateChannels();
    return static_cast<int>(free - claimed_.begin());
}

void AudioDevice::releaseChannel(int channel)
{
    if (channel >= 0 && static_cast<std::size_t>(channel) < claimed_.size())
        claimed_[static_cast<std::size_t>(channel)] = false;
}

void AudioDevice::allocateChannels()
{
    const auto wanted = static_cast<int>(claimed_.size());
    // Only grow: shrinking would halt a channel that may still sound.
    if (Mix_AllocateChannels(-1) < wanted)
        Mix_AllocateChannels(wanted);
}

} // namespace playback
