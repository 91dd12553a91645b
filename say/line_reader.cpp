/*
 * Cuts the bytes of a descriptor into lines and hands them out as views into its own buffer.
 * next() looks for the end of a line in what is buffered and calls fill() when there is none;
 * fill() drops what was given out and appends the next block. Both go by start_, the first byte
 * not yet given out, which is why a line lasts only until the next call.
 */
#include "line_reader.h"

#include "messages/say_texts.h"
#include "messages/system_reason.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace say {

namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

bool LineReader::fill()
{
    if (ended_)
        return false;
    // What was given out is no longer needed.
    buffer_.erase(0, start_);
    start_ = 0;
    const std::size_t kept = buffer_.size();
    buffer_.resize(kept + kReadSize);
    ssize_t count = 0;
    do {
        count = ::read(fd_, buffer_.data() + kept, kReadSize);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        const int error = errno;
        buffer_.resize(kept);
        throw InputError(messages::systemReason(error));
    }
    buffer_.resize(kept + static_cast<std::size_t>(count));
    total_ += static_cast<std::size_t>(count);
    // Exactly 64 MiB still passes; one byte more throws.
    if (total_ > kLargestInput)
        throw InputError(messages::Message(messages::say::longerThan, {std::to_string(kLargestInput >> 20)}));
    ended_ = count == 0;
    return !ended_;
}

bool LineReader::next(std::string_view &line)
{
    if (!started_) {
        // A pipe may bring the mark byte by byte, so reading goes on while what came could be its
        // beginning.
        while (buffer_.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(buffer_) && fill()) {
        }
        if (std::string_view(buffer_).starts_with(kByteOrderMark))
            start_ = kByteOrderMark.size();
        started_ = true;
    }
    std::size_t scanned = start_;
    for (;;) {
        if (skipLineFeed_ && start_ < buffer_.size()) {
            skipLineFeed_ = false;
            if (buffer_[start_] == '\n')
                scanned = ++start_;
        }
        const auto found = std::find_if(buffer_.begin() + static_cast<std::ptrdiff_t>(scanned), buffer_.end(),
                                        [](char c) { return c == '\n' || c == '\r'; });
        if (found != buffer_.end()) {
            const auto end = static_cast<std::size_t>(found - buffer_.begin());
            line = std::string_view(buffer_).substr(start_, end - start_);
            start_ = end + 1;
            if (buffer_[end] == '\r') {
                // With the CR last in the buffer, waiting for a LF would hold back a finished
                // line; the next call drops it instead.
                if (start_ < buffer_.size())
                    start_ += buffer_[start_] == '\n' ? 1 : 0;
                else
                    skipLineFeed_ = true;
            }
            ++number_;
            return true;
        }
        // fill() moves the unfinished line to the front: with start_ at 100 of 130 bytes, the
        // search resumes at 30.
        scanned = buffer_.size() - start_;
        if (!fill()) {
            if (start_ == buffer_.size())
                return false;
            // The last line, without an ending.
            line = std::string_view(buffer_).substr(start_);
            start_ = buffer_.size();
            ++number_;
            return true;
        }
    }
}

} // namespace say
