#pragma once

#include <stdexcept>
#include <string>

namespace playback {

// Raised by Player::open when a recording cannot be opened. The message is
// what the user reads in the error box.
class DeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace playback
