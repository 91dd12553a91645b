#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace speechd {

// One line of the server's input, without its LF.
struct Line {
    std::string text;
    // The line was longer than the reader keeps: `text` is its start only.
    bool overlong = false;
};

// Cuts what the server writes into lines, keeping at most `longest` bytes
// of each, so that a line that never ends cannot fill the memory.
class LineReader {
public:
    // Reads like read(2): bytes, 0 at the end, -1 on an error (EINTR is retried).
    using Read = std::function<ssize_t(char *, std::size_t)>;

    LineReader(Read read, std::size_t longest);

    // The next line; none at the end of the input. A last line without its
    // LF is a line.
    std::optional<Line> next();

private:
    bool fill();
    // The next `length` bytes, and `used` bytes passed.
    std::string take(std::size_t length, std::size_t used);

    Read read_;
    std::size_t longest_;
    std::string buffer_;
    std::size_t start_ = 0;
    bool ended_ = false;
};

} // namespace speechd
