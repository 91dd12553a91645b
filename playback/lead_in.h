#pragma once

#include "recording.h"

#include <chrono>
#include <cstdint>

namespace playback {

// The frames of silence a recording begins with: a consonant's recording
// starts with its closure, and its sound only at the end of its slot. A run
// may let its first recording's lead-in pass unheard, its whole grid moved
// with it.
std::int64_t leadInFrames(const Recording &recording);
std::chrono::nanoseconds leadInOf(const Recording &recording);

} // namespace playback
