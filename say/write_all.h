#pragma once

#include "files/write_all.h"

namespace say {

// The one way slogofon-say writes a descriptor.
using files::writeAll;

// After a write that failed with `error`: EPIPE, the reader gone as in
// `slogofon-say ... | head`, ends the program as GNU tools end then, by
// SIGPIPE and without a word; anything else returns.
void endIfBrokenPipe(int error);

} // namespace say
