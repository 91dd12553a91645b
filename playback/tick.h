#pragma once

#include <chrono>

namespace playback {

// The period of the timer: one code starts every tick.
inline constexpr std::chrono::milliseconds kTickInterval{300};

} // namespace playback
