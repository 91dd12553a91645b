#pragma once

#include "sdl_library.h"

#include <functional>
#include <string>
#include <vector>

namespace playback {

// Starts SDL's audio on each of `drivers` in turn (SDL's names for the
// ways, as soundWays() gives them) until `open` opens a device on it: true
// then, with SDL's audio left running. `open` says why it could not in
// `why`; `failed` is told why each driver failed, and whether it had started
// (a driver that started and then found no device). SDL's choice of driver
// is let go again whatever happened.
bool openOnFirstDriver(const SdlLibrary &sdl, const std::vector<std::string> &drivers,
                       const std::function<bool(std::string &why)> &open,
                       const std::function<void(const std::string &driver, const std::string &why, bool started)> &failed);

} // namespace playback
