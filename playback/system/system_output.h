#pragma once

#include "playback/device_output.h"

namespace playback {

// This machine's sound device: PulseAudio (or PipeWire's layer for it) in its
// own protocol, then PipeWire alone, then the sound card itself through SDL.
// SDL_AUDIODRIVER names the one way to try ("pulseaudio" is ours).
class SystemOutput final : public DeviceOutput {
public:
    SystemOutput();
};

} // namespace playback
