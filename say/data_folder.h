#pragma once

#include <filesystem>
#include <optional>

namespace say {

// The program's data (recordings, voices), found from where the program is,
// so that the same binary works wherever it was installed or built:
// <prefix>/share/slogofon for <prefix>/bin/slogofon-say, else a build tree's
// share/slogofon beside the program.
std::optional<std::filesystem::path> dataFolder();

// The recordings used without --sounds: sounds/ here, else the data's.
std::optional<std::filesystem::path> defaultSounds();

} // namespace say
