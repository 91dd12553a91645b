#pragma once

#include "sound_file.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace playback {

// One listing of a folder of recordings, so that the files of many codes are
// found with no further look at the disk. The path to open for a file name:
// folder/name when such an entry exists; otherwise the regular file of the
// folder whose name equals it ignoring case and composition (the least in
// byte order when several do), since recordings made on other systems often
// differ from their codes in case alone, or have "й" as "и" and a breve; otherwise folder/name again, so that opening it
// tells why it fails. A code that cannot be a file name of its own (a
// control character such as tab, "/", NUL) is looked up under its
// spelled-out name, "U+0009.wav", in the same way. Empty for any other name
// that is not a plain file name, which could point outside the folder.
// What changes in the folder after the listing is not seen.
class RecordingFolder {
public:
    // A folder that cannot be listed holds nothing.
    explicit RecordingFolder(std::filesystem::path folder);

    std::optional<std::filesystem::path> pathOf(std::string_view name) const;

private:
    std::filesystem::path folder_;
    // Each entry's name, and whether it is a link (whose target is looked at
    // only when its name is asked for).
    std::unordered_map<std::string, bool> entries_;
    // The case-folded name of each regular file, and the least name that folds to it.
    std::unordered_map<std::string, std::string> folded_;
};

// The path of one file, from a listing of its own.
std::optional<std::filesystem::path> recordingPath(const SoundFile &file);

} // namespace playback
