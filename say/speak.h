#pragma once

#include "sound_part.h"

namespace say {

// Plays the job's sounds, and the lines of its feed as they come, on the
// sound card, as the window's run does, and returns the exit status once
// the last has ended.
int speak(const SoundJob &job);

} // namespace say
