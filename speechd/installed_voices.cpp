/*
 * Lists voices from a data folder fixed at construction, reading the disk again on each call.
 * find() searches what list() returns, so both agree on which voices exist and on the default
 * standing first.
 */
#include "installed_voices.h"

#include "playback/installed/installed_data.h"
#include "playback/sound_file.h"

#include <algorithm>

namespace speechd {

namespace fs = std::filesystem;

namespace {

// The module lies in <prefix>/lib/speech-dispatcher-modules/.
std::optional<fs::path> dataBesideTheModule()
{
    const auto folder = playback::runningProgramFolder();
    return folder ? playback::dataFolderFrom(*folder, 2) : std::nullopt;
}

} // namespace

InstalledVoices::InstalledVoices() : data_(dataBesideTheModule()) {}

InstalledVoices::InstalledVoices(std::optional<fs::path> data) : data_(std::move(data)) {}

std::vector<InstalledVoice> InstalledVoices::list() const
{
    std::vector<InstalledVoice> voices;
    // Without the default's sounds the named voices are not listed either, so a list that is not
    // empty starts with the default.
    if (!data_ || !playback::holdsSounds(*data_))
        return voices;
    voices.push_back({kDefaultName, *data_ / playback::kSoundsFolder});
    for (const std::string &name : playback::voiceNames(*data_)) {
        // A folder voices/default is passed over, else the name would appear twice.
        if (name != kDefaultName)
            voices.push_back({name, *data_ / "voices" / name / playback::kSoundsFolder});
    }
    return voices;
}

std::optional<InstalledVoice> InstalledVoices::find(const std::string &name) const
{
    const std::vector<InstalledVoice> voices = list();
    // front() below needs at least one voice.
    if (voices.empty())
        return std::nullopt;
    // Only a name from the list: "../x" must not reach outside the voices.
    const auto found = std::find_if(voices.begin(), voices.end(), [&](const auto &voice) { return voice.name == name; });
    return found != voices.end() ? *found : voices.front();
}

} // namespace speechd
