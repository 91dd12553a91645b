#include "data_folder.h"

#include "playback/installed/installed_data.h"
#include "playback/sound_file.h"

namespace say {

namespace fs = std::filesystem;

playback::InstalledVoices installedVoices()
{
    return playback::InstalledVoices::ofRunningProgram(1);
}

std::optional<fs::path> defaultSounds()
{
    if (playback::holdsSounds(""))
        return fs::path(playback::kSoundsFolder);
    if (const auto voice = installedVoices().named(playback::InstalledVoices::kDefaultName))
        return voice->sounds;
    return std::nullopt;
}

} // namespace say
