/*
 * Holds the process's one table of loaded SDL functions and walks a list of audio drivers until a
 * device opens on one. Each driver is forced through SDL's driver hint, which is reset before
 * either return. After a true result the audio subsystem is still up, and whoever asked must quit
 * it.
 */
#include "sdl_drivers.h"

#include "playback/device/sound_ways.h"

namespace playback {

const LoadedTable<SdlLibrary> &sdl()
{
    static const LoadedTable<SdlLibrary> once("libSDL2-2.0.so.0", [](const SdlLibrary &table) {
        table.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Слогофон");
        // SDL would turn SIGINT and SIGTERM into quit events nobody reads, and the
        // program could then only be killed.
        table.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    });
    return once;
}

bool openOnFirstDriver(const SdlLibrary &sdl, const std::vector<std::string> &drivers,
                       const std::function<bool(std::string &why)> &open,
                       const std::function<void(const std::string &driver, const std::string &why, bool started)> &failed)
{
    for (const std::string &driver : drivers) {
        beforeTrying(driver);
        sdl.SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
        sdl.SDL_ClearError();
        if (sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failed(driver, sdl.SDL_GetError(), false);
            continue;
        }
        std::string why;
        if (open(why)) {
            sdl.SDL_ResetHint(SDL_HINT_AUDIODRIVER);
            return true;
        }
        failed(driver, why, true);
        // Undoes the init above: with the subsystem still up, the next init would only raise its
        // reference count and never read the new hint.
        sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    sdl.SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return false;
}

} // namespace playback
