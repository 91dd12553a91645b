/*
 * Binds the SDL2 functions the program uses from the shared library at run time and hands them out
 * as one table, set up on first use.
 */
#include "sdl_library.h"

#include "playback/loaded_library.h"

namespace playback {

namespace {

// All or nothing: the chain stops at the first function not found and returns false before any
// hint is set, since SetHint is itself called through the table.
bool fill(LoadedLibrary &l, SdlLibrary &table)
{
    if (!(l.find("SDL_GetError", table.GetError) && l.find("SDL_ClearError", table.ClearError) &&
          l.find("SDL_SetHint", table.SetHint) && l.find("SDL_ResetHint", table.ResetHint) &&
          l.find("SDL_InitSubSystem", table.InitSubSystem) && l.find("SDL_QuitSubSystem", table.QuitSubSystem) &&
          l.find("SDL_TLSCleanup", table.TLSCleanup) &&
          l.find("SDL_GetDefaultAudioInfo", table.GetDefaultAudioInfo) &&
          l.find("SDL_OpenAudioDevice", table.OpenAudioDevice) &&
          l.find("SDL_PauseAudioDevice", table.PauseAudioDevice) &&
          l.find("SDL_GetAudioDeviceStatus", table.GetAudioDeviceStatus) &&
          l.find("SDL_CloseAudioDevice", table.CloseAudioDevice)))
        return false;
    table.SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Слогофон");
    // SDL would turn SIGINT and SIGTERM into quit events nobody reads, and the
    // program could then only be killed.
    table.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return true;
}

} // namespace

const SdlLibrary *sdl(std::string &reason)
{
    // A local static is initialised by the first call alone; other threads calling meanwhile wait
    // for it.
    static const LoadedTable<SdlLibrary> once("libSDL2-2.0.so.0", fill);
    return once.get(reason);
}

} // namespace playback
