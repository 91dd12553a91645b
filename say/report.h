#pragma once

#include <string>
#include <string_view>

namespace playback {
class DeviceError;
}

namespace say {

// A failure as the window's error box words it, as one line for standard error.
std::string boxLine(std::string_view message);
void reportFailure(const playback::DeviceError &error);

} // namespace say
