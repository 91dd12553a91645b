#pragma once

namespace files {

// Ends the program as `signal` would have by default, the program's own
// handling of it set aside, so that its parent sees it (a shell: 128 + N).
[[noreturn]] void endBySignal(int signal);

} // namespace files
