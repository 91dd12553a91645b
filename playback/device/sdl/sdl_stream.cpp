#include "messages/system_reason.h"
#include "playback/device/output_stream.h"
#include "playback/device/sound_ways.h"
#include "sdl_drivers.h"

#include <thread>

namespace playback {

namespace {

using namespace std::chrono_literals;

// A buffer of about 43 ms (2048 frames at 44.1 or 48 kHz): the sound server
// holds little more than one, and with every core busy our thread may be
// late by half that; 21 ms gave a gap or two a minute then. It is inaudible
// against the grid of ticks, since every sound is late by the same latency.
constexpr double kBufferSeconds = 0.04;
// How late a tick may run (a first recording decoded while every core is
// busy takes tens of ms) without its sound being cut short at its start.
constexpr auto kLatencyMargin = 75ms;

int bufferFrames(int rate)
{
    int frames = 256;
    while (frames < rate * kBufferSeconds)
        frames *= 2;
    return frames;
}

void mixInto(void *mixer, Uint8 *stream, int bytes)
{
    const auto now = LiveMixer::Clock::now();
    static_cast<LiveMixer *>(mixer)->fill(
        {reinterpret_cast<std::int16_t *>(stream), static_cast<std::size_t>(bytes) / sizeof(std::int16_t)}, now);
}

class SdlStream final : public OutputStream {
public:
    SdlStream(const SdlLibrary &sdl, SDL_AudioDeviceID device, std::unique_ptr<LiveMixer> mixer)
        : sdl_(sdl), device_(device), mixer_(std::move(mixer))
    {
    }
    ~SdlStream() override
    {
        // The fade of a sound cut at exit must be heard, not a click.
        if (const auto until = mixer_->soundsUntil(); until && *until < Clock::now() + 500ms)
            std::this_thread::sleep_until(*until + 20ms);
        sdl_.SDL_CloseAudioDevice(device_);
        // The driver too: PulseAudio's keeps a connection and a thread otherwise.
        sdl_.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // SDL keeps its error text per thread, freed only for threads of its own.
        sdl_.SDL_TLSCleanup();
    }
    SdlStream(const SdlStream &) = delete;
    SdlStream &operator=(const SdlStream &) = delete;

    MixFormat format() const override { return mixer_->format(); }
    Mixer::VoiceId start(std::shared_ptr<const Recording> recording, Clock::time_point at) override
    {
        return mixer_->start(std::move(recording), at);
    }
    LiveMixer::GridStart startRun(std::shared_ptr<const Recording> recording, Clock::time_point at) override
    {
        return mixer_->startRun(std::move(recording), at, std::nullopt, Clock::duration{});
    }
    void cut(Mixer::VoiceId voice, std::optional<Clock::time_point> at) override { mixer_->cut(voice, at); }
    bool sounding(Mixer::VoiceId voice) const override { return mixer_->sounding(voice); }
    void setGain(float gain) override { mixer_->setGain(gain); }
    std::optional<Clock::time_point> soundsUntil() const override { return mixer_->soundsUntil(); }
    Clock::duration latency() const override { return mixer_->latency(); }
    Clock::duration headroom() override { return mixer_->headroom(); }
    // SDL tells nothing of what the device has played.
    std::optional<Clock::duration> untilHeard() override { return std::nullopt; }
    // SDL marks a device that went away as stopped.
    bool lost() const override { return sdl_.SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; }

private:
    const SdlLibrary &sdl_;
    const SDL_AudioDeviceID device_;
    const std::unique_ptr<LiveMixer> mixer_;
};

// The default output of the driver SDL has just started, or why there is none.
std::unique_ptr<OutputStream> openDevice(const SdlLibrary &sdl, std::string &reason)
{
    SDL_AudioSpec spec{};
    // The output's own rate spares the server a resampler.
    const int rate = streamRate(sdl.SDL_GetDefaultAudioInfo(nullptr, &spec, 0) == 0 ? spec.freq : 0);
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
    const SDL_AudioDeviceID device = sdl.SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        reason = sdl.SDL_GetError();
        return nullptr;
    }
    // SDL converts to what the device takes; our mix keeps its format.
    const auto buffer = std::chrono::nanoseconds(std::int64_t{have.samples} * 1'000'000'000 / have.freq);
    // Opened paused: nothing is mixed before the latency is known.
    mixer->setLatency(buffer + kLatencyMargin);
    sdl.SDL_PauseAudioDevice(device, 0);
    // SDL may fill the server's buffer in its first asks: none of the first
    // four tells the clock.
    mixer->awaitFlow(4, 4);
    return std::make_unique<SdlStream>(sdl, device, std::move(mixer));
}

} // namespace

std::unique_ptr<OutputStream> openSdlStream(const std::vector<std::string> &drivers, WayFailures &failures)
{
    const LoadedTable<SdlLibrary> &library = playback::sdl();
    const SdlLibrary *sdl = library.get();
    if (!sdl) {
        // Without SDL none of its ways can be tried: the library stands in their stead.
        failures.add(messages::onWay("SDL", library.failure()));
        return nullptr;
    }
    std::unique_ptr<OutputStream> stream;
    openOnFirstDriver(
        *sdl, drivers, [&](std::string &why) { return (stream = openDevice(*sdl, why)) != nullptr; },
        [&failures](const std::string &driver, const std::string &why, bool) {
            failures.add(messages::soundOutputReason(wayName(driver), why));
        });
    sdl->SDL_TLSCleanup();
    return stream;
}

} // namespace playback
