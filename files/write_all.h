#pragma once

#include <cstddef>
#include <string_view>

namespace files {

// All of `size` bytes to `fd`, again after a signal and after a short
// write. Returns 0, or the errno of the write that failed.
int writeAll(int fd, const void *data, std::size_t size);

inline int writeAll(int fd, std::string_view text) { return writeAll(fd, text.data(), text.size()); }

} // namespace files
