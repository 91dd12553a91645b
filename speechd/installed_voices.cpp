#include "installed_voices.h"

#include "playback/sound_file.h"

#include <algorithm>
#include <system_error>

namespace speechd {

namespace fs = std::filesystem;

namespace {

bool isDirectory(const fs::path &path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

std::optional<fs::path> dataBesideTheModule()
{
    std::error_code error;
    const fs::path module = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    const fs::path folder = module.parent_path();
    for (const fs::path &data : {folder / ".." / ".." / "share" / "slogofon", folder / "share" / "slogofon"}) {
        if (isDirectory(data / playback::kSoundsFolder))
            return data.lexically_normal();
    }
    return std::nullopt;
}

} // namespace

InstalledVoices::InstalledVoices() : data_(dataBesideTheModule()) {}

InstalledVoices::InstalledVoices(std::optional<fs::path> data) : data_(std::move(data)) {}

std::vector<InstalledVoice> InstalledVoices::list() const
{
    std::vector<InstalledVoice> voices;
    if (!data_ || !isDirectory(*data_ / playback::kSoundsFolder))
        return voices;
    voices.push_back({kDefaultName, *data_ / playback::kSoundsFolder});
    std::vector<InstalledVoice> others;
    std::error_code error;
    for (fs::directory_iterator voice(*data_ / "voices", error), end; !error && voice != end; voice.increment(error)) {
        const std::string name = voice->path().filename().string();
        if (name != kDefaultName && isDirectory(voice->path() / playback::kSoundsFolder))
            others.push_back({name, voice->path() / playback::kSoundsFolder});
    }
    std::sort(others.begin(), others.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    voices.insert(voices.end(), others.begin(), others.end());
    return voices;
}

std::optional<InstalledVoice> InstalledVoices::find(const std::string &name) const
{
    const std::vector<InstalledVoice> voices = list();
    if (voices.empty())
        return std::nullopt;
    // Only a name from the list: "../x" must not reach outside the voices.
    const auto found = std::find_if(voices.begin(), voices.end(), [&](const auto &voice) { return voice.name == name; });
    return found != voices.end() ? *found : voices.front();
}

} // namespace speechd
