#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace playback {

// The programs' data (the default recordings, the further voices), found
// from the folder a program is in, so that the same binary works wherever it
// was installed or built: share/slogofon `levelsUp` folders above it, as
// installed, else a build tree's share/slogofon beside it. Only a folder
// that holds the default sounds/ counts.
std::optional<std::filesystem::path> dataFolderFrom(const std::filesystem::path &programFolder, int levelsUp = 1);

// Whether `folder` holds a sounds/ folder of recordings (the current one for "").
bool holdsSounds(const std::filesystem::path &folder);

// The recordings a program takes when none are named: sounds/ here (a
// folder, or a link, even one that leads nowhere), as the window has always
// taken them, else the installed default set, so that a
// program started in any other folder still speaks; none when neither is there.
std::optional<std::filesystem::path> soundsHereOrInstalled();

// The folder of the running program; none when the system does not tell it.
std::optional<std::filesystem::path> runningProgramFolder();

// The further voices of a data folder, by name: each a folder voices/NAME
// holding sounds/, in order of name.
std::vector<std::string> voiceNames(const std::filesystem::path &data);

} // namespace playback
