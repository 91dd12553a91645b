/*
 * Finds recordings and voices by probing the file system, with holdsSounds() as the test the
 * lookups share. The file system calls take an error code instead of throwing, so a folder that
 * cannot be read counts as one that is not there.
 */
#include "installed_data.h"

#include "playback/sound_file.h"

#include <algorithm>
#include <system_error>

namespace playback {

namespace fs = std::filesystem;

bool holdsSounds(const fs::path &folder)
{
    std::error_code error;
    return fs::is_directory(folder / kSoundsFolder, error);
}

std::optional<fs::path> dataFolderFrom(const fs::path &programFolder, int levelsUp)
{
    // From /usr/bin and one level up this tries /usr/bin/../share/slogofon, then
    // /usr/bin/share/slogofon; a hit on the first is returned as /usr/share/slogofon.
    fs::path installed = programFolder;
    for (int level = 0; level < levelsUp; ++level)
        installed /= "..";
    for (const fs::path &data : {installed / "share" / "slogofon", programFolder / "share" / "slogofon"}) {
        if (holdsSounds(data))
            return data.lexically_normal();
    }
    return std::nullopt;
}

std::optional<fs::path> runningProgramFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return program.parent_path();
}

std::optional<fs::path> soundsHereOrInstalled()
{
    // A link is the user's own voice even where it leads nowhere (a drive
    // not mounted): its recordings are then named as missing, not replaced.
    std::error_code error;
    if (holdsSounds("") || fs::is_symlink(fs::symlink_status(kSoundsFolder, error)))
        return fs::path(kSoundsFolder);
    const auto program = runningProgramFolder();
    if (const auto data = program ? dataFolderFrom(*program) : std::nullopt)
        return *data / kSoundsFolder;
    return std::nullopt;
}

std::vector<std::string> voiceNames(const fs::path &data)
{
    std::vector<std::string> names;
    std::error_code error;
    // Without a voices folder the error is set at once and the loop never runs; a failure midway
    // ends it, keeping the names found so far.
    for (fs::directory_iterator voice(data / "voices", error), end; !error && voice != end; voice.increment(error)) {
        if (holdsSounds(voice->path()))
            names.push_back(voice->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace playback
