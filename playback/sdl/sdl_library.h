#pragma once

#include <SDL.h>

#include <string>

namespace playback {

// The part of SDL the output calls, loaded at its first use rather than at
// start-up: SDL and the twenty libraries it brings take longer to load than
// the window takes to draw its first frame.
struct SdlLibrary {
    decltype(&SDL_GetError) GetError;
    decltype(&SDL_ClearError) ClearError;
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_ResetHint) ResetHint;
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_TLSCleanup) TLSCleanup;
    decltype(&SDL_GetDefaultAudioInfo) GetDefaultAudioInfo;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
    decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
};

// SDL, loaded on the first call (from any thread) with the output's hints
// set; null, and why in `reason`, when it cannot be loaded.
const SdlLibrary *sdl(std::string &reason);

} // namespace playback
