#include "default_sounds.h"

#include "playback/sound_file.h"

#include <system_error>

namespace record {

namespace fs = std::filesystem;

std::optional<fs::path> defaultSoundsFolder(const fs::path &programFolder)
{
    std::error_code error;
    const fs::path installed = (programFolder / ".." / "share" / "slogofon" / playback::kSoundsFolder).lexically_normal();
    if (fs::is_directory(installed, error))
        return installed;
#ifdef SLOGOFON_BUILD_DIR
    if (fs::equivalent(programFolder, SLOGOFON_BUILD_DIR, error) && fs::is_directory(SLOGOFON_SOURCE_SOUNDS, error))
        return fs::path(SLOGOFON_SOURCE_SOUNDS);
#endif
    return std::nullopt;
}

} // namespace record
