#pragma once

#include <cstddef>

namespace say {

// The one way slogofon-say writes a descriptor: all of `size` bytes, again
// after a signal and after a short write. Returns 0, or the errno of the
// write that failed.
int writeAll(int fd, const void *data, std::size_t size);

// After a write that failed with `error`: EPIPE, the reader gone as in
// `slogofon-say ... | head`, ends the program as GNU tools end then, by
// SIGPIPE and without a word; anything else returns.
void endIfBrokenPipe(int error);

} // namespace say
