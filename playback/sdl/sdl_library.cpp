#include "sdl_library.h"

#include "playback/loaded_library.h"

#include <optional>

namespace playback {

namespace {

struct Loading {
    std::optional<SdlLibrary> library;
    std::string failure;
};

Loading load()
{
    Loading result;
    LoadedLibrary library("libSDL2-2.0.so.0");
    SdlLibrary s{};
    const bool all = library.find("SDL_GetError", s.GetError) && library.find("SDL_ClearError", s.ClearError) &&
                     library.find("SDL_SetHint", s.SetHint) && library.find("SDL_ResetHint", s.ResetHint) &&
                     library.find("SDL_InitSubSystem", s.InitSubSystem) &&
                     library.find("SDL_QuitSubSystem", s.QuitSubSystem) &&
                     library.find("SDL_TLSCleanup", s.TLSCleanup) &&
                     library.find("SDL_GetDefaultAudioInfo", s.GetDefaultAudioInfo) &&
                     library.find("SDL_OpenAudioDevice", s.OpenAudioDevice) &&
                     library.find("SDL_PauseAudioDevice", s.PauseAudioDevice) &&
                     library.find("SDL_GetAudioDeviceStatus", s.GetAudioDeviceStatus) &&
                     library.find("SDL_CloseAudioDevice", s.CloseAudioDevice);
    if (!all) {
        result.failure = library.failure();
        return result;
    }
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
    return &*once.library;
}

} // namespace playback
