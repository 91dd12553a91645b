#include "temporary_file.h"

#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

[[noreturn]] void fail(int error) { throw std::system_error(error, std::generic_category()); }

// A file another process may have removed as a leftover between its making
// and its lock: it has no link any more.
bool unlinked(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_nlink == 0;
}

} // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path &folder, std::string pattern, Naming naming)
    : folder_(folder), pattern_(std::move(pattern))
{
    if (naming == Naming::unnamedFirst) {
        fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_EX);
            return;
        }
    }
    for (;;) {
        std::string name = (folder_ / pattern_).string();
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0)
            fail(errno);
        if (::flock(fd_, LOCK_EX) != 0) {
            const int error = errno;
            ::unlink(name.c_str());
            ::close(std::exchange(fd_, -1));
            fail(error);
        }
        if (!unlinked(fd_)) {
            path_ = std::move(name);
            return;
        }
        ::close(std::exchange(fd_, -1));
    }
}

TemporaryFile::~TemporaryFile() { abandon(); }

void TemporaryFile::name()
{
    // A link from the descriptor; a rename then replaces the target, as a link cannot.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    std::random_device random;
    for (int tries = 0;; ++tries) {
        std::string name = (folder_ / pattern_).string();
        const std::string unique = std::to_string(random() % 900000 + 100000);
        name.replace(name.size() - unique.size(), unique.size(), unique);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            path_ = std::move(name);
            return;
        }
        if (errno != EEXIST || tries >= 100)
            fail(errno);
    }
}

void TemporaryFile::replace(const std::filesystem::path &target, Flush flush)
{
    // On the disk before it replaces anything, so that a crash cannot leave
    // an empty file where the old one was.
    if (flush != Flush::none && ::fsync(fd_) != 0 && errno != EINVAL)
        fail(errno);
    if (path_.empty())
        name();
    // Closed before the rename, as a reader must never meet it open; in the
    // instant between, another writer's clean-up may take it for a leftover,
    // and the rename then fails and is told.
    if (::close(std::exchange(fd_, -1)) != 0)
        fail(errno);
    if (::rename(path_.c_str(), target.c_str()) != 0)
        fail(errno);
    path_.clear();
    if (flush == Flush::dataAndName)
        flushFolder(folder_);
}

void flushFolder(const std::filesystem::path &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    // Some file systems cannot sync a folder.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    if (!synced)
        fail(error);
}

void TemporaryFile::abandon()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!path_.empty())
        ::unlink(path_.c_str());
    path_.clear();
}

bool isBeingWritten(const std::filesystem::path &file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace files
