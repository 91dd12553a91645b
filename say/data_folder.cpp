/*
 * Both lookups go straight to the playback library; nothing is cached here, so each call asks it
 * again.
 */
#include "data_folder.h"

#include "playback/installed/installed_data.h"

namespace say {

namespace fs = std::filesystem;

playback::InstalledVoices installedVoices()
{
    return playback::InstalledVoices::ofRunningProgram(1);
}

std::optional<fs::path> defaultSounds()
{
    return playback::soundsHereOrInstalled();
}

} // namespace say
