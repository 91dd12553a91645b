#include "data_folder.h"

#include "playback/sound_file.h"

#include <algorithm>
#include <system_error>

namespace say {

namespace fs = std::filesystem;

namespace {

bool isDirectory(const fs::path &path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

std::optional<fs::path> dataFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    const fs::path folder = program.parent_path();
    for (const fs::path &data : {folder / ".." / "share" / "slogofon", folder / "share" / "slogofon"}) {
        if (isDirectory(data / playback::kSoundsFolder))
            return data.lexically_normal();
    }
    return std::nullopt;
}

std::optional<fs::path> defaultSounds()
{
    if (isDirectory(playback::kSoundsFolder))
        return fs::path(playback::kSoundsFolder);
    if (const auto data = dataFolder())
        return *data / playback::kSoundsFolder;
    return std::nullopt;
}

std::vector<std::string> voiceNames()
{
    std::vector<std::string> names;
    const auto data = dataFolder();
    if (!data)
        return names;
    std::error_code error;
    for (fs::directory_iterator voice(*data / "voices", error), end; !error && voice != end; voice.increment(error)) {
        if (isDirectory(voice->path() / playback::kSoundsFolder))
            names.push_back(voice->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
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
