#include "atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace record {

namespace fs = std::filesystem;

namespace {

std::string why(int error)
{
    return std::strerror(error);
}

// The data and the name must both reach the disk, or a power cut could leave
// a new name over empty data.
void flushToDisk(const fs::path &path, bool directory)
{
    const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_WRONLY) | O_CLOEXEC);
    if (fd < 0)
        throw WriteError("«" + path.string() + "»: " + why(errno));
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync a folder
    const int error = errno;
    ::close(fd);
    if (!synced)
        throw WriteError("«" + path.string() + "»: " + why(error));
}

} // namespace

void replaceAtomically(const fs::path &target, const std::function<void(const fs::path &)> &write,
                       Durability durability)
{
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string pattern = (folder / (kTemporaryPrefix + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw WriteError("«" + target.string() + "»: " + why(errno));
    ::close(fd);
    const fs::path temporary = pattern;
    try {
        write(temporary);
        if (durability == Durability::onDisk)
            flushToDisk(temporary, false);
        std::error_code error;
        fs::rename(temporary, target, error);
        if (error)
            throw WriteError("«" + target.string() + "»: " + error.message());
        if (durability == Durability::onDisk)
            flushToDisk(folder, true);
    } catch (const WriteError &) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    } catch (const std::exception &e) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw WriteError("«" + target.string() + "»: " + e.what());
    }
}

void copyAtomically(const fs::path &source, const fs::path &target, Durability durability)
{
    replaceAtomically(
        target,
        [&](const fs::path &temporary) {
            std::error_code error;
            fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error);
            if (error)
                throw WriteError("«" + source.string() + "»: " + error.message());
        },
        durability);
}

void flushFolder(const fs::path &folder)
{
    flushToDisk(folder, true);
}

void removeLeftovers(const fs::path &folder)
{
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->path().filename().string().starts_with(kTemporaryPrefix)) {
            std::error_code ignored;
            fs::remove(entry->path(), ignored);
        }
    }
}

} // namespace record
