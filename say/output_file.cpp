#include "output_file.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace say {

OutputFile::OutputFile(const std::string &name) : name_(name)
{
    if (name == "-") {
        fd_ = STDOUT_FILENO;
        shownName_ = "standard output";
        return;
    }
    shownName_ = name;
    struct stat info {};
    const bool exists = ::lstat(name.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        fd_ = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } else {
        temporary_ = name + ".part-XXXXXX";
        fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
        if (fd_ >= 0) {
            // As a new file would be made, or as the old one was.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd_, exists ? (info.st_mode & 07777) : (0666 & ~mask));
        } else {
            temporary_.clear();
            // A file that may be written in a folder that may not.
            if (exists && errno == EACCES)
                fd_ = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        }
    }
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category());
}

void OutputFile::finish()
{
    if (fd_ != STDOUT_FILENO && ::close(std::exchange(fd_, -1)) != 0)
        throw std::system_error(errno, std::generic_category());
    if (!temporary_.empty() && ::rename(temporary_.c_str(), name_.c_str()) != 0)
        throw std::system_error(errno, std::generic_category());
    temporary_.clear();
}

void OutputFile::abandon()
{
    if (fd_ > STDOUT_FILENO)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

} // namespace say
