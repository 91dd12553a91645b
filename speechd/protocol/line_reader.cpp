#include "line_reader.h"

#include <algorithm>
#include <cerrno>

namespace speechd {

namespace {

constexpr std::size_t kBlock = std::size_t{64} << 10;
// A line past this is read into room for the longest, made at once: room
// that doubles as the line grows holds it twice over at each move.
constexpr std::size_t kLongLine = std::size_t{1} << 20;

} // namespace

LineReader::LineReader(Read read, std::size_t longest) : read_(std::move(read)), longest_(longest) {}

bool LineReader::fill()
{
    if (ended_)
        return false;
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    const std::size_t had = buffer_.size();
    if (had + kBlock > buffer_.capacity() && had >= kLongLine)
        buffer_.reserve(std::max(had, longest_) + kBlock);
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

std::string LineReader::take(std::size_t length, std::size_t used)
{
    if (length <= kBlock) {
        std::string text = buffer_.substr(start_, length);
        start_ += used;
        return text;
    }
    // A long line leaves with the buffer, which starts again with what
    // follows: it is not copied, nor its room kept once it is read.
    std::string rest = buffer_.substr(start_ + used);
    buffer_.erase(0, start_);
    buffer_.resize(length);
    std::string text = std::move(buffer_);
    buffer_ = std::move(rest);
    start_ = 0;
    return text;
}

std::optional<Line> LineReader::next()
{
    Line line;
    std::size_t looked = 0; // of the bytes after start_, those known to hold no LF
    for (;;) {
        const std::size_t feed = buffer_.find('\n', start_ + looked);
        if (feed != std::string::npos) {
            const std::size_t length = feed - start_;
            if (line.overlong)
                start_ = feed + 1;
            else
                line.text = take(std::min(length, longest_), length + 1);
            line.overlong = line.overlong || length > longest_;
            return line;
        }
        // No end in sight: keep the start of an overlong line and drop the rest as it comes.
        if (line.overlong || buffer_.size() - start_ > longest_) {
            if (!line.overlong)
                line.text = take(longest_, buffer_.size() - start_);
            line.overlong = true;
            start_ = buffer_.size();
        }
        looked = buffer_.size() - start_;
        if (!fill()) {
            if (buffer_.size() == start_ && !line.overlong)
                return std::nullopt;
            if (line.overlong)
                start_ = buffer_.size();
            else
                line.text = take(buffer_.size() - start_, buffer_.size() - start_);
            return line;
        }
    }
}

} // namespace speechd
