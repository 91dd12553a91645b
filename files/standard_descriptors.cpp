/*
 * Tests descriptors 0 to 2 in rising order and opens /dev/null for each closed one, stopping at
 * the first failure.
 */
#include "standard_descriptors.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace files {

bool holdStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
            // open gives the lowest free number, which is fd because the lower ones are already
            // held.
            if (held != fd)
                return false;
        }
    }
    return true;
}

} // namespace files
