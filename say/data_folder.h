#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace say {

// The program's data (recordings, voices), found from where the program is,
// so that the same binary works wherever it was installed or built:
// <prefix>/share/slogofon for <prefix>/bin/slogofon-say, else a build tree's
// share/slogofon beside the program.
std::optional<std::filesystem::path> dataFolder();

// The recordings used without --sounds or --voice: sounds/ here, else the
// data's default set.
std::optional<std::filesystem::path> defaultSounds();

// The name --voice and --list-voices give the data's default set, as the
// speech-dispatcher module names it too.
inline constexpr const char *kDefaultVoice = "default";

// The installed voices, by name: each a folder <data>/voices/NAME holding sounds/.
std::vector<std::string> voiceNames();
// The recordings of voice `name`, when it is installed.
std::optional<std::filesystem::path> voiceSounds(const std::string &name);

} // namespace say
