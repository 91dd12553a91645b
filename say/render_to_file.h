#pragma once

#include "sound_part.h"

#include <cstdint>

namespace say {

// The frames a render mixes and writes at once. About 3 s at 44.1 kHz: few
// writes and few looks over the voices, steady progress, little memory.
inline constexpr std::int64_t kBlockFrames = std::int64_t{1} << 17;

// Renders the run of the job's sounds into its output ("-": standard
// output), as fast as the machine allows, and returns the exit status. An
// empty run needs no folder. The file has the rate and layout of the
// recordings when they all agree, and the format's own otherwise, unless
// the job chooses.
int renderToFile(const SoundJob &job);

} // namespace say
