#include "sdl_capture.h"

#include "messages/record_texts.h"
#include "messages/system_reason.h"
#include "playback/device/sound_ways.h"

#include <SDL.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace record {

namespace {

constexpr int kWantedRate = 48000;
constexpr Uint16 kBufferFrames = 1024; // about 20 ms: the meter moves smoothly

// Why `driver` gave no microphone, in the table's words.
messages::Message sdlReason(const char *driver)
{
    return messages::soundDeviceReason(driver ? playback::wayName(driver) : std::string(), SDL_GetError());
}

// The default input, opened to give one channel of floats; the rate may be
// the device's own. 0 when it cannot be opened.
SDL_AudioDeviceID openInput(SDL_AudioSpec &wanted, SDL_AudioSpec &obtained)
{
    return SDL_OpenAudioDevice(nullptr, 1, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
}

// The machine's ways in the output's order, each through SDL's driver for
// it. The audio subsystem may already run for the output, with its driver.
// Returns the device, or 0 with `reason` said.
SDL_AudioDeviceID startInput(SDL_AudioSpec &wanted, SDL_AudioSpec &obtained, std::optional<messages::Message> &reason)
{
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
        SDL_InitSubSystem(SDL_INIT_AUDIO);
        if (const SDL_AudioDeviceID device = openInput(wanted, obtained))
            return device;
        reason = sdlReason(SDL_GetCurrentAudioDriver());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    for (const std::string &driver : playback::soundWays()) {
        playback::beforeTrying(driver);
        SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
        SDL_ClearError();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (!reason)
                reason = sdlReason(driver.c_str());
            continue;
        }
        if (const SDL_AudioDeviceID device = openInput(wanted, obtained)) {
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
            return device;
        }
        // A driver that started and then found no microphone says the most.
        reason = sdlReason(driver.c_str());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return 0;
}

} // namespace

SdlCapture::~SdlCapture()
{
    stop();
}

void SdlCapture::start()
{
    if (device_ != 0)
        return;
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, messages::record::captureName.source);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_AudioSpec wanted{};
    wanted.freq = kWantedRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = kBufferFrames;
    wanted.callback = &SdlCapture::heard;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    std::optional<messages::Message> reason;
    device_ = startInput(wanted, obtained, reason);
    if (device_ == 0)
        throw CaptureError(reason.value_or(messages::soundDeviceReason(std::string(), std::string())));
    audioStarted_ = true;
    rate_ = obtained.freq;
    {
        const std::lock_guard lock(mutex_);
        pending_.clear();
    }
    SDL_PauseAudioDevice(device_, 0);
}

void SdlCapture::stop()
{
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (audioStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
    }
}

std::vector<float> SdlCapture::take()
{
    std::vector<float> samples;
    const std::lock_guard lock(mutex_);
    samples.swap(pending_);
    return samples;
}

void SdlCapture::heard(void *self, std::uint8_t *bytes, int length)
{
    auto *capture = static_cast<SdlCapture *>(self);
    const std::size_t count = static_cast<std::size_t>(length) / sizeof(float);
    const std::lock_guard lock(capture->mutex_);
    const std::size_t at = capture->pending_.size();
    capture->pending_.resize(at + count);
    std::memcpy(capture->pending_.data() + at, bytes, count * sizeof(float));
}

} // namespace record
