#include "sdl_capture.h"

#include "messages/record_texts.h"
#include "messages/system_reason.h"
#include "playback/device/sdl/sdl_drivers.h"
#include "playback/device/sound_ways.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace record {

namespace {

constexpr int kWantedRate = 48000;
constexpr Uint16 kBufferFrames = 1024; // about 20 ms: the meter moves smoothly

// Why `driver` gave no microphone, in the table's words.
messages::Message sdlReason(const char *driver, const std::string &why)
{
    return messages::soundDeviceReason(driver ? playback::wayName(driver) : std::string(), why);
}

// The default input, opened to give one channel of floats; the rate may be
// the device's own. 0 when it cannot be opened.
SDL_AudioDeviceID openInput(const playback::SdlLibrary &sdl, SDL_AudioSpec &wanted, SDL_AudioSpec &obtained)
{
    return sdl.SDL_OpenAudioDevice(nullptr, 1, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
}

// The machine's ways in the output's order, each through SDL's driver for
// it. The audio subsystem may already run for the output, with its driver.
// Returns the device, or 0 with `reason` said.
SDL_AudioDeviceID startInput(const playback::SdlLibrary &sdl, SDL_AudioSpec &wanted, SDL_AudioSpec &obtained,
                             std::optional<messages::Message> &reason)
{
    if (sdl.SDL_WasInit(SDL_INIT_AUDIO) != 0) {
        sdl.SDL_InitSubSystem(SDL_INIT_AUDIO);
        if (const SDL_AudioDeviceID device = openInput(sdl, wanted, obtained))
            return device;
        reason = sdlReason(sdl.SDL_GetCurrentAudioDriver(), sdl.SDL_GetError());
        sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    SDL_AudioDeviceID device = 0;
    playback::openOnFirstDriver(
        sdl, playback::soundWays(),
        [&](std::string &why) {
            device = openInput(sdl, wanted, obtained);
            why = device == 0 ? sdl.SDL_GetError() : "";
            return device != 0;
        },
        [&reason](const std::string &driver, const std::string &why, bool started) {
            // A driver that started and then found no microphone says the most.
            if (started || !reason)
                reason = sdlReason(driver.c_str(), why);
        });
    return device;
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
    const playback::LoadedTable<playback::SdlLibrary> &library = playback::sdl();
    const playback::SdlLibrary *sdl = library.get();
    if (!sdl)
        throw CaptureError(messages::onWay("SDL", library.failure()));
    sdl->SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, messages::record::captureName.source);
    SDL_AudioSpec wanted{};
    wanted.freq = kWantedRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = kBufferFrames;
    wanted.callback = &SdlCapture::heard;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    std::optional<messages::Message> reason;
    device_ = startInput(*sdl, wanted, obtained, reason);
    if (device_ == 0)
        throw CaptureError(reason.value_or(messages::soundDeviceReason(std::string(), std::string())));
    audioStarted_ = true;
    rate_ = obtained.freq;
    {
        const std::lock_guard lock(mutex_);
        pending_.clear();
    }
    sdl->SDL_PauseAudioDevice(device_, 0);
}

void SdlCapture::stop()
{
    if (device_ == 0 && !audioStarted_)
        return;
    // Started, so SDL was loaded.
    const playback::SdlLibrary *sdl = playback::sdl().get();
    if (device_ != 0) {
        sdl->SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (audioStarted_) {
        sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
