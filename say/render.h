#pragma once

#include "sound_job.h"

namespace say {

// Renders the run of the job's sounds into its output ("-": standard
// output), as fast as the machine allows, and returns the exit status. An
// empty run needs no folder. The file has the rate and layout of the
// recordings when they all agree, and the format's own otherwise, unless
// the job chooses.
int render(const SoundJob &job);

} // namespace say
