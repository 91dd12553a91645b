#pragma once

#include "playback/output_stream.h"

#include <memory>
#include <string>
#include <vector>

namespace playback {

// A stream through SDL on the first of `drivers` that opens a device (SDL's
// own names: "pipewire", "alsa", ...); null, and why in `reason`, when none
// does. SDL has one audio subsystem per process: one such stream at a time.
std::unique_ptr<OutputStream> openSdlStream(const std::vector<std::string> &drivers, std::string &reason);

} // namespace playback
