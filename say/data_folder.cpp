#include "data_folder.h"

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
        if (isDirectory(data / "sounds"))
            return data.lexically_normal();
    }
    return std::nullopt;
}

std::optional<fs::path> defaultSounds()
{
    if (isDirectory("sounds"))
        return fs::path("sounds");
    if (const auto data = dataFolder())
        return *data / "sounds";
    return std::nullopt;
}

} // namespace say
