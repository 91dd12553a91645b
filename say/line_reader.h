#pragma once

#include "text_encoding.h"

#include "messages/message.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace say {

// Input that cannot be read, or that is too long.
class InputError : public messages::Error {
public:
    explicit InputError(messages::Message reason) : messages::Error(std::move(reason)) {}
    const messages::Message &reason() const { return message(); }
};

// The one way slogofon-say reads text: a file or standard input, block by
// block, cut into lines as people save them. LF, CR LF and CR alone each end
// a line; a UTF-8 byte-order mark at the start is not text. Bounded, so that
// a device that never ends (/dev/zero) cannot fill the memory.
class LineReader {
public:
    // Far more than anyone speaks, and still read in a moment.
    static constexpr std::size_t kLargestInput = std::size_t{64} << 20;

    // Reads `fd`, which stays the caller's, as UTF-8 (a byte-order mark of
    // UTF-16 or UTF-32 is followed); a text whose first block is not UTF-8
    // is read in the encoding it is detected to be in, which is told with
    // `name`, the input as messages name it. With `encoding` (iconv's name),
    // in that encoding.
    explicit LineReader(int fd, std::optional<std::string> encoding = std::nullopt,
                        messages::Message name = messages::Message(std::string()))
        : fd_(fd), encodingName_(std::move(encoding)), name_(std::move(name))
    {
    }

    // The next line, without its ending, valid until the next call; false at
    // the end of the input. Throws InputError.
    bool next(std::string_view &line);
    // 1-based number of the line next() gave last.
    std::size_t lineNumber() const { return number_; }
    // Whether the lines given so far are all the input has brought: the
    // next call may wait for more, so what they produced is due now.
    bool caughtUp() const { return start_ == size_; }

private:
    // Appends what the next read brings; false at the end of the input.
    bool fill();
    // Chooses how the input is decoded, from its first block.
    void chooseEncoding(std::string_view first);

    std::string_view buffered() const { return {buffer_.get(), size_}; }

    int fd_;
    // Not a std::string: growing one fills it with zeros first, a cost on every read.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    std::size_t start_ = 0; // of the part not yet given out
    static constexpr std::size_t kNotKnown = static_cast<std::size_t>(-1);
    std::size_t lineFeed_ = kNotKnown; // the next LF from where lines are looked for, or size_: none yet
    std::size_t total_ = 0;
    std::size_t number_ = 0;
    bool ended_ = false;
    bool started_ = false;   // the byte-order mark has been looked for
    bool skipLineFeed_ = false; // a CR ended the last line: a LF after it belongs to it
    std::optional<std::string> encodingName_;
    messages::Message name_;
    bool encodingChosen_ = false;
    std::unique_ptr<TextEncoding> encoding_; // none: UTF-8 as it is
};

} // namespace say
