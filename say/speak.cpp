#include "speak.h"

#include "exit_status.h"
#include "report.h"

#include "playback/audio_device.h"
#include "playback/device_error.h"
#include "playback/run_loop.h"
#include "playback/sdl_player.h"

#include <chrono>
#include <memory>

namespace say {

namespace {

// The sound card has taken the last samples when the mixer lets go of them;
// this is how long it may take to sound them.
constexpr std::chrono::milliseconds kOutputDrain{100};

} // namespace

int speak(const std::u32string &sounds, const std::filesystem::path &folder, Interrupts &interrupts)
{
    auto device = std::make_shared<playback::AudioDevice>();
    try {
        device->open();
    } catch (const playback::DeviceError &error) {
        reportFailure(error);
        return statusFailed;
    }
    playback::SdlPlayer mp(device);
    playback::SdlPlayer mp1(device);
    playback::RealClock clock;
    const Interrupts::Scope scope(interrupts);
    interrupts.onInterrupt([&clock] { clock.interrupt(); });

    playback::RunLoop loop(mp, mp1, clock, folder);
    const playback::RunResult result =
        loop.run(sounds, reportFailure, {[&] { return mp.sounding() || mp1.sounding(); }, kOutputDrain});
    if (result.interrupted)
        return 128 + interrupts.received();
    return result.failures > 0 ? statusFailed : statusOk;
}

} // namespace say
