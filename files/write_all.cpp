/*
 * Moves a pointer through the data by what each write took, until nothing is left.
 */
#include "write_all.h"

#include <cerrno>

#include <unistd.h>

namespace files {

int writeAll(int fd, const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t wrote = ::write(fd, bytes, size);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // After 3 of 10 bytes, the next write starts at the fourth with 7 left.
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return 0;
}

} // namespace files
