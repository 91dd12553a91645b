#include "atomic_file.h"

#include "files/temporary_file.h"
#include "messages/record_texts.h"
#include "messages/system_reason.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace record {

namespace fs = std::filesystem;

namespace {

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
    // Named: what writes it (libsndfile, a copy) opens it by its name.
    std::optional<files::TemporaryFile> temporary;
    try {
        temporary.emplace(folder, kTemporaryPrefix + target.filename().string() + ".XXXXXX",
                          files::TemporaryFile::Naming::named);
    } catch (const std::system_error &failure) {
        throw WriteError(target, failure.code().value());
    }
    // mkstemp makes a file only its owner reads; a recording is an ordinary file.
    if (::fchmod(temporary->fd(), ordinaryFileMode()) != 0)
        throw WriteError(target, errno);
    try {
        write(temporary->path());
        temporary->replace(target, durability == Durability::onDisk ? files::Flush::dataAndName : files::Flush::none);
    } catch (const std::system_error &failure) {
        throw WriteError(target, failure.code().value());
    } catch (const WriteError &) {
        throw;
    } catch (const messages::Error &e) {
        throw WriteError(messages::Message(messages::record::fileAndReason, {target.string(), e.message()}));
    } catch (const std::exception &e) {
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
    try {
        files::flushFolder(folder);
    } catch (const std::system_error &failure) {
        throw WriteError(folder, failure.code().value());
    }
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
