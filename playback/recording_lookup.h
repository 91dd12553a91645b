#pragma once

#include "sound_file.h"

#include <filesystem>
#include <optional>

namespace playback {

// The path to open for `file`: folder/name when such an entry exists;
// otherwise the regular file of the folder whose name equals `name` ignoring
// case (the least in byte order when several do), since recordings made on
// other systems often differ from their codes in case alone; otherwise
// folder/name again, so that opening it tells why it fails.
// A code that cannot be a file name of its own (a control character such
// as tab, "/", NUL) is looked up under its spelled-out name, "U+0009.wav",
// in the same way. Empty for any other name that is not a plain file name,
// which could point outside the folder.
std::optional<std::filesystem::path> recordingPath(const SoundFile &file);

} // namespace playback
