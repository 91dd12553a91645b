#pragma once

#include "playback/installed/installed_voices.h"

#include <filesystem>
#include <optional>

namespace say {

// The voices installed with the program, found from where it is, so that
// the same binary works wherever it was installed or built:
// <prefix>/share/slogofon for <prefix>/bin/slogofon-say, else a build tree's
// share/slogofon beside the program.
playback::InstalledVoices installedVoices();

// The recordings used without --sounds or --voice: sounds/ here, else the
// default voice's.
std::optional<std::filesystem::path> defaultSounds();

} // namespace say
