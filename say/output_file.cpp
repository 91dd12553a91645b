#include "output_file.h"

#include "report.h"
#include "write_all.h"

#include "files/temporary_file.h"

#include "messages/say_texts.h"
#include "messages/system_reason.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <filesystem>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace say {

namespace {

namespace texts = messages::say;

constexpr std::string_view kTemporaryPrefix = ".slogofon-";

[[noreturn]] void refuse(const std::string &name, int error)
{
    throw messages::Error(messages::Message(texts::cannotWrite, {name, messages::systemReason(error)}));
}

// The file a name stands for, its symbolic links followed, also when the
// last one points to a file that does not exist yet.
std::string followLinks(const std::string &name, int &error)
{
    std::filesystem::path path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path.string();
        std::error_code failed;
        const std::filesystem::path target = std::filesystem::read_symlink(path, failed);
        if (failed) {
            error = failed.value();
            return {};
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    error = ELOOP;
    return {};
}

// A file or a device (/dev/null) that libsndfile can seek back in to finish its header.
bool canSeek(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && !S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode) &&
           ::lseek(fd, 0, SEEK_CUR) >= 0;
}

// Whole or not at all; the errno of the failure otherwise.
int copyAll(int from, int to)
{
    if (::lseek(from, 0, SEEK_SET) < 0)
        return errno;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (const int error = writeAll(to, buffer, static_cast<std::size_t>(got)))
            return error;
    }
}

// The name of a temporary file for mkostemp: it holds the writer's process
// number, which tells whose it was to a person looking.
std::string temporaryPattern()
{
    return std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-XXXXXX";
}

// Removes the temporary files in `folder` whose writer has gone (killed
// before it could remove them): those that no writer holds, in whatever
// process it runs, seen or not from here.
void removeLeftovers(const std::string &folder)
{
    DIR *entries = ::opendir(folder.c_str());
    if (!entries)
        return;
    while (const dirent *entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kTemporaryPrefix))
            continue;
        // Ours only: the prefix, a number, '-' and six characters.
        const std::string_view rest = name.substr(kTemporaryPrefix.size());
        const std::size_t dash = rest.find('-');
        const std::string_view number = rest.substr(0, dash);
        unsigned long writer = 0;
        const auto [end, failed] = std::from_chars(number.data(), number.data() + number.size(), writer);
        if (failed != std::errc() || end != number.data() + number.size() || dash == std::string_view::npos ||
            rest.size() - dash - 1 != 6)
            continue;
        const std::string path = folder + "/" + std::string(name);
        if (!files::isBeingWritten(path))
            ::unlinkat(::dirfd(entries), entry->d_name, 0);
    }
    ::closedir(entries);
}

// Whether `name` is standard output under another name (/dev/stdout,
// /proc/self/fd/1): a pipe's or a terminal's link does not lead to a path.
bool isStandardOutput(const std::string &name)
{
    struct stat named {};
    struct stat out {};
    return ::stat(name.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 && !S_ISREG(named.st_mode) &&
           named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

} // namespace

OutputFile::OutputFile(const std::string &name) : name_(name), shownName_(name)
{
    if (name == "-" || isStandardOutput(name)) {
        if (name == "-")
            shownName_ = localized(messages::Message(texts::standardOutput));
        writeInto(STDOUT_FILENO, false);
        return;
    }
    openFile();
}

void OutputFile::writeInto(int fd, bool owned)
{
    if (::isatty(fd) == 1) {
        if (owned)
            ::close(fd);
        throw TerminalOutput(messages::Message(texts::terminalOutput, {name_}));
    }
    if (canSeek(fd)) {
        fd_ = fd;
        return;
    }
    destination_ = fd;
    ownsDestination_ = owned;
    openSpool();
}

OutputFile::~OutputFile()
{
    abandon();
}

void OutputFile::openFile()
{
    int error = 0;
    target_ = followLinks(name_, error);
    if (error != 0)
        refuse(name_, error);
    struct stat info {};
    // Through the name itself: the link of a descriptor in /proc (a pipe's,
    // a socket's) leads to no path, yet opens.
    if (::stat(name_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        // A device or a pipe: written into, as there is nothing to keep.
        const int fd = ::open(name_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            refuse(name_, errno);
        writeInto(fd, true);
        return;
    }
    const bool exists = ::stat(target_.c_str(), &info) == 0;
    // As the shell's > and sox do: a file that may not be written is not replaced.
    if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
        refuse(name_, errno);

    const std::filesystem::path folder = std::filesystem::path(target_).parent_path();
    folder_ = folder.empty() ? std::string(".") : folder.string();
    removeLeftovers(folder_);
    try {
        temporary_.emplace(folder_, temporaryPattern(), files::TemporaryFile::Naming::unnamedFirst);
    } catch (const std::system_error &failure) {
        const int reason = failure.code().value();
        if (reason == ENOENT || reason == ENOTDIR)
            refuse(name_, reason);
        throw messages::Error(
            messages::Message(texts::noTemporaryFile, {name_, folder_, messages::systemReason(reason)}));
    }
    fd_ = temporary_->fd();
    // As a new file would be made, or as the old one was.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, exists ? (info.st_mode & 07777) : (0666 & ~mask));
    if (exists && ::geteuid() == 0 && ::fchown(fd_, info.st_uid, info.st_gid) != 0) {
        // Left to root's ownership: the content is what matters.
    }
}

void OutputFile::openSpool()
{
    const char *folder = std::getenv("TMPDIR");
    if (!folder || !*folder)
        folder = "/tmp";
    fd_ = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        std::string pattern = std::string(folder) + "/" + temporaryPattern();
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ >= 0)
            ::unlink(pattern.c_str());
    }
    if (fd_ < 0)
        throw messages::Error(messages::Message(texts::noTemporaryFile,
                                                {shownName_, std::string(folder), messages::systemReason(errno)}));
}

void OutputFile::finish()
{
    if (destination_ >= 0) {
        const int error = copyAll(fd_, destination_);
        if (error != 0) {
            endIfBrokenPipe(error);
            refuse(shownName_, error);
        }
        if (ownsDestination_ && ::close(std::exchange(destination_, -1)) != 0)
            refuse(shownName_, errno);
        destination_ = -1;
        ::close(std::exchange(fd_, -1));
        return;
    }
    if (!temporary_)
        return;
    fd_ = -1;
    try {
        temporary_->replace(target_, files::Flush::data);
    } catch (const std::system_error &failure) {
        refuse(shownName_, failure.code().value());
    }
    temporary_.reset();
}

void OutputFile::abandon()
{
    if (temporary_) {
        temporary_.reset();
        fd_ = -1;
    }
    if (fd_ > STDERR_FILENO)
        ::close(fd_);
    fd_ = -1;
    if (ownsDestination_ && destination_ >= 0)
        ::close(destination_);
    destination_ = -1;
}

std::string OutputFile::temporary() const
{
    return temporary_ ? temporary_->path().string() : std::string();
}

} // namespace say
