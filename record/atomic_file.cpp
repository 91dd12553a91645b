#include "atomic_file.h"

#include "messages/record_texts.h"
#include "messages/system_reason.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace record {

namespace fs = std::filesystem;

namespace {

// The data and the name must both reach the disk, or a power cut could leave
// a new name over empty data.
void flushToDisk(const fs::path &path, bool directory)
{
    const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_WRONLY) | O_CLOEXEC);
    if (fd < 0)
        throw WriteError(path, errno);
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync a folder
    const int error = errno;
    ::close(fd);
    if (!synced)
        throw WriteError(path, error);
}

// The mode an ordinary file gets from open(2): 0666 less the umask. The
// umask can only be read by setting it; /proc tells it without.
mode_t ordinaryFileMode()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Umask:"))
            return mode_t(0666) & ~mode_t(std::stoul(line.substr(6), nullptr, 8));
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mode_t(0666) & ~mask;
}

} // namespace

WriteError::WriteError(const fs::path &file, int error)
    : messages::Error(messages::Message(messages::record::fileAndReason, {file.string(), messages::systemReason(error)}))
{
}

void replaceAtomically(const fs::path &target, const std::function<void(const fs::path &)> &write,
                       Durability durability)
{
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string pattern = (folder / (kTemporaryPrefix + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw WriteError(target, errno);
    // mkstemp makes a file only its owner reads; a recording is an ordinary file.
    const bool moded = ::fchmod(fd, ordinaryFileMode()) == 0;
    const int modeError = errno;
    ::close(fd);
    const fs::path temporary = pattern;
    try {
        if (!moded)
            throw WriteError(target, modeError);
        write(temporary);
        if (durability == Durability::onDisk)
            flushToDisk(temporary, false);
        std::error_code error;
        fs::rename(temporary, target, error);
        if (error)
            throw WriteError(target, error.value());
        if (durability == Durability::onDisk)
            flushToDisk(folder, true);
    } catch (const WriteError &) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    } catch (const messages::Error &e) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw WriteError(messages::Message(messages::record::fileAndReason, {target.string(), e.message()}));
    } catch (const std::exception &e) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw WriteError(messages::Message(messages::record::fileAndReason, {target.string(), std::string(e.what())}));
    }
}

void copyAtomically(const fs::path &source, const fs::path &target, Durability durability)
{
    replaceAtomically(
        target,
        [&](const fs::path &temporary) {
            // The copy keeps the source's mode; the target has its own.
            const int sourceFd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
            if (sourceFd < 0)
                throw WriteError(messages::Message(messages::record::fileAndReason,
                                                   {source.string(), messages::systemReason(errno)}));
            ::close(sourceFd);
            std::error_code error;
            fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error);
            // The source could be read: what failed is the writing, of the target.
            if (error)
                throw WriteError(target, error.value());
            fs::permissions(temporary, fs::perms(ordinaryFileMode()), error);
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
