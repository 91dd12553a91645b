#include "sound_ways.h"

#include <cstdlib>

#include <dlfcn.h>

namespace playback {

namespace {

// The signature of snd_lib_error_handler_t.
void ignoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

void quietAlsa()
{
    // The library SDL loads itself, by the same name: loaded once, so that our
    // handler is the one it calls. Kept loaded, or the handler would go.
    static void *const alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa)
        return;
    using ErrorHandler = void (*)(const char *, int, const char *, int, const char *, ...);
    using SetHandler = int (*)(ErrorHandler);
    if (auto *set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(ignoreAlsaError);
}

} // namespace

std::vector<std::string> soundWays()
{
    const char *named = std::getenv("SDL_AUDIODRIVER");
    if (named && *named)
        return {named};
    // SDL's own order finds no PipeWire without its pulse layer.
    return {"pulseaudio", "pipewire", "alsa"};
}

void beforeTrying(std::string_view way)
{
    if (way.find("alsa") != std::string_view::npos)
        quietAlsa();
}

} // namespace playback
