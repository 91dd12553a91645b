#include "sdl_library.h"

#include <dlfcn.h>

#include <atomic>
#include <optional>

namespace playback {

namespace {

std::atomic<const SdlLibrary *> loaded{nullptr};

struct Loading {
    std::optional<SdlLibrary> library;
    std::string failure;
};

template <typename Function> bool find(void *handle, const char *name, Function &function, std::string &failure)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function)
        failure = std::string("libSDL2 has no ") + name;
    return function != nullptr;
}

Loading load()
{
    Loading result;
    // Never unloaded: SDL's threads may outlive any owner here.
    void *handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        result.failure = why ? why : "libSDL2-2.0.so.0 cannot be loaded";
        return result;
    }
    SdlLibrary s{};
    std::string &failure = result.failure;
    const bool all = find(handle, "SDL_GetError", s.GetError, failure) &&
                     find(handle, "SDL_ClearError", s.ClearError, failure) &&
                     find(handle, "SDL_SetHint", s.SetHint, failure) &&
                     find(handle, "SDL_ResetHint", s.ResetHint, failure) &&
                     find(handle, "SDL_InitSubSystem", s.InitSubSystem, failure) &&
                     find(handle, "SDL_QuitSubSystem", s.QuitSubSystem, failure) &&
                     find(handle, "SDL_Quit", s.Quit, failure) &&
                     find(handle, "SDL_TLSCleanup", s.TLSCleanup, failure) &&
                     find(handle, "SDL_GetDefaultAudioInfo", s.GetDefaultAudioInfo, failure) &&
                     find(handle, "SDL_OpenAudioDevice", s.OpenAudioDevice, failure) &&
                     find(handle, "SDL_PauseAudioDevice", s.PauseAudioDevice, failure) &&
                     find(handle, "SDL_GetAudioDeviceStatus", s.GetAudioDeviceStatus, failure) &&
                     find(handle, "SDL_CloseAudioDevice", s.CloseAudioDevice, failure);
    if (!all)
        return result;
    s.SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Слогофон");
    // SDL would turn SIGINT and SIGTERM into quit events nobody reads, and the
    // program could then only be killed.
    s.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    result.library = s;
    return result;
}

} // namespace

const SdlLibrary *sdl(std::string &reason)
{
    static const Loading once = load();
    if (!once.library) {
        reason = once.failure;
        return nullptr;
    }
    loaded = &*once.library;
    return &*once.library;
}

const SdlLibrary *sdlIfLoaded()
{
    return loaded;
}

} // namespace playback
