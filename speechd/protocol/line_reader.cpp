/*
 * Turns blocks of raw bytes into lines. next() searches the buffered bytes for an LF and calls
 * fill() for another block while there is none; start_ marks where the unreturned bytes begin.
 * Once a read gives nothing, ended_ stays set and what is left becomes the last line.
 */
#include "line_reader.h"

#include <algorithm>
#include <cerrno>

namespace speechd {

namespace {

constexpr std::size_t kBlock = std::size_t{64} << 10;

} // namespace

LineReader::LineReader(Read read, std::size_t longest) : read_(std::move(read)), longest_(longest) {}

bool LineReader::fill()
{
    if (ended_)
        return false;
    // Dropping the returned bytes moves start_ to 0; `looked` in next() counts from start_, so it
    // stays valid.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kBlock);
    ssize_t got = 0;
    do {
        got = read_(buffer_.data() + had, kBlock);
    } while (got < 0 && errno == EINTR);
    buffer_.resize(had + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got <= 0)
        ended_ = true;
    return got > 0;
}

std::optional<Line> LineReader::next()
{
    Line line;
    std::size_t looked = 0; // of the bytes after start_, those known to hold no LF
    for (;;) {
        const std::size_t feed = buffer_.find('\n', start_ + looked);
        if (feed != std::string::npos) {
            const std::size_t length = feed - start_;
            if (!line.overlong)
                line.text.assign(buffer_, start_, std::min(length, longest_));
            line.overlong = line.overlong || length > longest_;
            start_ = feed + 1;
            return line;
        }
        // No end in sight: keep the start of an overlong line and drop the rest as it comes.
        if (buffer_.size() - start_ > longest_) {
            if (!line.overlong)
                line.text.assign(buffer_, start_, longest_);
            line.overlong = true;
            start_ = buffer_.size();
        }
        // At most longest_ bytes are left here, so the buffer never outgrows longest_ plus one
        // block.
        looked = buffer_.size() - start_;
        if (!fill()) {
            // An overlong line whose rest was dropped is still returned, even with nothing left in
            // the buffer.
            if (buffer_.size() == start_ && !line.overlong)
                return std::nullopt;
            if (!line.overlong)
                line.text.assign(buffer_, start_, std::string::npos);
            start_ = buffer_.size();
            return line;
        }
    }
}

} // namespace speechd
