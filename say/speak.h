#pragma once

#include "interrupts.h"

#include <filesystem>
#include <string>

namespace say {

// Plays `sounds` on the sound card with the recordings of `folder`, as the
// window's run does, and returns the exit status once the last has ended.
int speak(const std::u32string &sounds, const std::filesystem::path &folder, Interrupts &interrupts);

} // namespace say
