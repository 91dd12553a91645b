#include "default_sounds.h"

#include "playback/sound_file.h"

#include <system_error>

namespace record {

namespace fs = std::filesystem;

std::optional<fs::path> defaultSoundsFolder(const fs::path &programFolder)
{
    // No path of the build is written into the program: a build tree has its
    // share/slogofon beside the programs, as an installed program has it
    // beside its bin/.
    for (const fs::path &data : {programFolder / ".." / "share" / "slogofon", programFolder / "share" / "slogofon"}) {
        std::error_code error;
        const fs::path sounds = (data / playback::kSoundsFolder).lexically_normal();
        if (fs::is_directory(sounds, error))
            return sounds;
    }
    return std::nullopt;
}

} // namespace record
