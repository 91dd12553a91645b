#pragma once

#include "sound_job.h"

namespace say {

// Loads the sound part (installed in <prefix>/lib/<multiarch>/slogofon, or
// beside the program in a build tree) and runs `job` in it. Returns the exit
// status; a sound part that cannot be loaded is told and is status 1.
int runSoundJob(const SoundJob &job);

} // namespace say
