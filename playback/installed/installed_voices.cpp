#include "installed_voices.h"

#include "installed_data.h"
#include "playback/sound_file.h"

#include <algorithm>

namespace playback {

namespace fs = std::filesystem;

InstalledVoices::InstalledVoices(std::optional<fs::path> data) : data_(std::move(data)) {}

InstalledVoices InstalledVoices::ofRunningProgram(int levelsUp)
{
    const auto folder = runningProgramFolder();
    return InstalledVoices(folder ? dataFolderFrom(*folder, levelsUp) : std::nullopt);
}

std::vector<InstalledVoice> InstalledVoices::list() const
{
    std::vector<InstalledVoice> voices;
    if (!data_ || !holdsSounds(*data_))
        return voices;
    voices.push_back({kDefaultName, *data_ / kSoundsFolder});
    for (const std::string &name : voiceNames(*data_)) {
        // The name is the data's own set's.
        if (name != kDefaultName)
            voices.push_back({name, *data_ / "voices" / name / kSoundsFolder});
    }
    return voices;
}

std::optional<InstalledVoice> InstalledVoices::named(const std::string &name) const
{
    std::vector<InstalledVoice> voices = list();
    const auto found = std::find_if(voices.begin(), voices.end(), [&](const auto &voice) { return voice.name == name; });
    return found != voices.end() ? std::optional(std::move(*found)) : std::nullopt;
}

std::optional<InstalledVoice> InstalledVoices::find(const std::string &name) const
{
    if (auto voice = named(name))
        return voice;
    const std::vector<InstalledVoice> voices = list();
    return voices.empty() ? std::nullopt : std::optional(voices.front());
}

} // namespace playback
