#pragma once

#include "sound_part.h"

namespace say {

// -q: whether each code of the job's sounds has a recording in its folder,
// found as a render finds it; those that have none are told as a render
// tells them. Returns the exit status.
int check(const SoundJob &job);

} // namespace say
