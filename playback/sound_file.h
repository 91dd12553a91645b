#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace playback {

// The recording of one sound code: a folder and the file name code + ".wav".
// Kept apart so that a code such as "/" can never point outside the folder.
struct SoundFile {
    std::filesystem::path folder;
    std::string name; // UTF-8

    // The path as the user reads it in messages: "sounds/а.wav".
    std::string shownPath() const;
};

// Where the recordings are looked for when no folder is named: under the
// current directory.
inline constexpr std::string_view kSoundsFolder = "sounds";

// The file of one sound code (UTF-8) in `folder`.
SoundFile soundFileOf(std::string_view code, const std::filesystem::path &folder = kSoundsFolder);

} // namespace playback
