#include "sdl_capture.h"

#include <SDL.h>

#include <cstring>
#include <string>

namespace record {

namespace {

constexpr int kWantedRate = 48000;
constexpr Uint16 kBufferFrames = 1024; // about 20 ms: the meter moves smoothly

std::string sdlReason()
{
    const std::string reason = SDL_GetError();
    return reason.empty() ? "неизвестная ошибка" : reason;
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
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Слогофон: запись");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_ClearError();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw CaptureError(sdlReason());
    audioStarted_ = true;

    SDL_AudioSpec wanted{};
    wanted.freq = kWantedRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = kBufferFrames;
    wanted.callback = &SdlCapture::heard;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // SDL converts to one float channel; the rate may be the device's own.
    device_ = SDL_OpenAudioDevice(nullptr, 1, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        const std::string reason = sdlReason();
        stop();
        throw CaptureError(reason);
    }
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
