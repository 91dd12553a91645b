#include "byte_lines.h"

#include "encoding_guess.h"

#include "report.h"

#include "messages/say_texts.h"
#include "messages/system_reason.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace say {

namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// How many bytes at the end of `bytes` are the start of a UTF-8 character
// that they cut: a piece ends between characters.
std::size_t cutCharacter(std::string_view bytes)
{
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation: the lead is further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace

ByteLines::ByteLines(int fd, std::optional<std::string> encoding, messages::Message name)
    : fd_(fd), encodingName_(std::move(encoding)), name_(std::move(name))
{
}

bool ByteLines::fill()
{
    if (ended_)
        return false;
    // Called only while the line is not whole.
    if (lineBefore_ + size_ - start_ > kLongestLine)
        throw InputError(messages::Message(messages::say::longerThan, {std::to_string(kLongestLine >> 20)}));
    // What was given out is no longer needed.
    // Before the first read there is no buffer at all, and nothing to move.
    if (size_ > start_)
        std::memmove(buffer_.get(), buffer_.get() + start_, size_ - start_);
    size_ -= start_;
    start_ = 0;
    lineFeed_ = kNotKnown; // to be looked for again in what comes
    if (capacity_ - size_ < kReadSize) {
        capacity_ = std::max(2 * capacity_, size_ + kReadSize);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity_);
        if (size_ > 0)
            std::memcpy(grown.get(), buffer_.get(), size_);
        buffer_ = std::move(grown);
    }
    ssize_t count = 0;
    do {
        count = ::read(fd_, buffer_.get() + size_, kReadSize);
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        throw InputError(messages::systemReason(errno));
    ended_ = count == 0;
    const std::string_view read(buffer_.get() + size_, static_cast<std::size_t>(count));
    if (!encodingChosen_)
        chooseEncoding(read);
    if (!encoding_) {
        size_ += read.size();
        return !ended_;
    }
    std::string decoded;
    encoding_->decode(read, ended_, decoded);
    if (capacity_ - size_ < decoded.size()) {
        capacity_ = size_ + decoded.size() + kReadSize;
        auto grown = std::make_unique_for_overwrite<char[]>(capacity_);
        std::memcpy(grown.get(), buffer_.get(), size_);
        buffer_ = std::move(grown);
    }
    std::memcpy(buffer_.get() + size_, decoded.data(), decoded.size());
    size_ += decoded.size();
    return !ended_;
}

void ByteLines::chooseEncoding(std::string_view first)
{
    encodingChosen_ = true;
    try {
        if (encodingName_) {
            // UTF-8 is read as it is, so that a bad byte is named where it is.
            if (!isUtf8Name(*encodingName_))
                encoding_ = std::make_unique<TextEncoding>(withByteOrder(*encodingName_, first));
            return;
        }
        if (const auto marked = encodingByMark(first)) {
            encoding_ = std::make_unique<TextEncoding>(*marked);
            return;
        }
        if (const auto wide = wideEncodingOf(first)) {
            encoding_ = std::make_unique<TextEncoding>(*wide);
            tell(messages::Message(messages::say::encodingTaken, {name_, *wide}));
        }
    } catch (const messages::Error &unknown) {
        throw InputError(unknown.message());
    }
}

bool ByteLines::nextPiece(std::string_view &part, bool &ends)
{
    // A line is numbered at its first piece.
    const auto given = [&](std::string_view taken, bool last) {
        part = taken;
        ends = last;
        if (!inLine_)
            ++number_;
        inLine_ = !last;
        lineBefore_ = last ? 0 : lineBefore_ + taken.size();
        return true;
    };
    if (!started_) {
        while (size_ < kByteOrderMark.size() && kByteOrderMark.starts_with(buffered()) && fill()) {
        }
        if (buffered().starts_with(kByteOrderMark))
            start_ = kByteOrderMark.size();
        started_ = true;
    }
    std::size_t scanned = start_;
    for (;;) {
        if (skipLineFeed_ && start_ < size_) {
            skipLineFeed_ = false;
            if (buffer_[start_] == '\n')
                scanned = ++start_;
        }
        const char *begin = buffer_.get();
        // Two searches the library does fast, rather than one byte by byte;
        // the line feed found is kept, so that lines cut by CR alone do not
        // search the rest of the buffer again each.
        if (lineFeed_ == kNotKnown || lineFeed_ < scanned) {
            const void *lf = std::memchr(begin + scanned, '\n', size_ - scanned);
            lineFeed_ = lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - begin) : size_;
        }
        const void *cr = std::memchr(begin + scanned, '\r', lineFeed_ - scanned);
        const char *found = cr ? static_cast<const char *>(cr) : begin + lineFeed_;
        if (found != begin + size_) {
            const auto end = static_cast<std::size_t>(found - begin);
            const std::string_view line = buffered().substr(start_, end - start_);
            start_ = end + 1;
            if (*found == '\r') {
                if (start_ < size_)
                    start_ += buffer_[start_] == '\n' ? 1 : 0;
                else
                    skipLineFeed_ = true;
            }
            return given(line, true);
        }
        // No ending in what is read: a piece of the line.
        if (size_ - start_ >= kLongestPiece) {
            std::string_view piece = buffered().substr(start_, kLongestPiece);
            piece.remove_suffix(cutCharacter(piece));
            start_ += piece.size();
            return given(piece, false);
        }
        scanned = size_ - start_;
        if (!fill()) {
            if (start_ == size_ && !inLine_)
                return false;
            // The last line, without an ending.
            const std::string_view line = buffered().substr(start_);
            start_ = size_;
            return given(line, true);
        }
    }
}

} // namespace say
