#pragma once

#include "playback/device/loaded_library.h"

#include <SDL.h>

namespace playback {

// The part of SDL the output and the microphone call, loaded at its first
// use rather than at start-up: SDL and the twenty libraries it brings take
// longer to load than the window takes to draw its first frame.
#define SLOGOFON_SDL_FUNCTIONS(F)                                                                          \
    F(SDL_GetError) F(SDL_ClearError) F(SDL_SetHint) F(SDL_ResetHint) F(SDL_InitSubSystem)                 \
    F(SDL_QuitSubSystem) F(SDL_WasInit) F(SDL_GetCurrentAudioDriver) F(SDL_TLSCleanup)                     \
    F(SDL_GetDefaultAudioInfo) F(SDL_OpenAudioDevice) F(SDL_PauseAudioDevice) F(SDL_GetAudioDeviceStatus) \
    F(SDL_CloseAudioDevice)

SLOGOFON_LIBRARY_TABLE(SdlLibrary, SLOGOFON_SDL_FUNCTIONS);

// SDL, loaded on the first call (from any thread) with the program's hints
// set, or why it cannot be.
const LoadedTable<SdlLibrary> &sdl();

} // namespace playback
