#pragma once

#include <chrono>

namespace playback {

// The period of the timer: one code starts every tick. The build gives it
// from tick_ms.txt, which the texts that name it and the tests read too.
inline constexpr std::chrono::milliseconds kTickInterval{SLOGOFON_TICK_MS};

} // namespace playback
