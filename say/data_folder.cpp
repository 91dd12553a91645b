#include "data_folder.h"

#include "playback/installed/installed_data.h"
#include "playback/sound_file.h"

#include <algorithm>

namespace say {

namespace fs = std::filesystem;

std::optional<fs::path> dataFolder()
{
    const auto folder = playback::runningProgramFolder();
    return folder ? playback::dataFolderFrom(*folder) : std::nullopt;
}

std::optional<fs::path> defaultSounds()
{
    if (playback::holdsSounds(""))
        return fs::path(playback::kSoundsFolder);
    if (const auto data = dataFolder())
        return *data / playback::kSoundsFolder;
    return std::nullopt;
}

std::vector<std::string> voiceNames()
{
    const auto data = dataFolder();
    return data ? playback::voiceNames(*data) : std::vector<std::string>{};
}

std::optional<fs::path> voiceSounds(const std::string &name)
{
    const std::vector<std::string> names = voiceNames();
    // Only a name from the list: "../x" must not reach outside the voices.
    if (std::find(names.begin(), names.end(), name) == names.end())
        return std::nullopt;
    return *dataFolder() / "voices" / name / playback::kSoundsFolder;
}

} // namespace say
