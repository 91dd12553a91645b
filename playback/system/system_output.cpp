/*
 * Gives DeviceOutput its opener, which returns the first stream that a way to the device yields.
 */
#include "system_output.h"

#include "playback/pulse/pulse_stream.h"
#include "playback/sdl/sdl_stream.h"

#include <cstdlib>

namespace playback {

namespace {

std::unique_ptr<OutputStream> openSystemStream(std::string &reason)
{
    reason.clear();
    const char *named = std::getenv("SDL_AUDIODRIVER");
    // Set but empty counts as unset.
    if (named && *named) {
        if (std::string(named) == "pulseaudio")
            return openPulseStream(reason);
        // Any other name goes to SDL unchanged, and a null from it is final: PulseAudio is not
        // tried.
        return openSdlStream({named}, reason);
    }
    if (auto stream = openPulseStream(reason))
        return stream;
    // SDL's own order finds no PipeWire without its pulse layer.
    return openSdlStream({"pipewire", "alsa"}, reason);
}

} // namespace

SystemOutput::SystemOutput() : DeviceOutput(openSystemStream) {}

} // namespace playback
