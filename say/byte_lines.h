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

// A file or standard input read block by block, only as far as the lines
// asked for need, and cut into lines of bytes as people save them. LF, CR LF
// and CR alone each end a line; a UTF-8 byte-order mark at the start is not
// text. A line is bounded, so that a device that never ends (/dev/zero)
// cannot fill the memory; a stream of lines is not.
class ByteLines {
public:
    // Far more than anyone speaks on one line, and still read in a moment.
    static constexpr std::size_t kLongestLine = std::size_t{64} << 20;

    // Reads `fd`, which stays the caller's, as it is, or turned into UTF-8
    // from UTF-16 or UTF-32 when a byte-order mark or the bytes themselves
    // tell so (which is told with `name`, the input as messages name it).
    // With `encoding` (iconv's name), turned into UTF-8 from that.
    explicit ByteLines(int fd, std::optional<std::string> encoding = std::nullopt,
                       messages::Message name = messages::Message(std::string()));

    // The next line, without its ending, valid until the next call, in
    // pieces so that a long line needs no more memory than a piece: the next
    // piece of a line, `ends` when it is the line's last, and a short line
    // whole. False at the end of the input. Throws InputError.
    bool nextPiece(std::string_view &piece, bool &ends);
    // The longest piece nextPiece gives.
    static constexpr std::size_t kLongestPiece = std::size_t{1} << 18;
    // 1-based number of the line nextPiece() gave last, or gives a piece of.
    std::size_t lineNumber() const { return number_; }
    // Whether the lines given so far are all the input has brought: the
    // next call may wait for more, so what they produced is due now.
    bool caughtUp() const { return start_ == size_; }
    // What has been read after the piece nextPiece() gave last.
    std::string_view ahead() const { return buffered().substr(start_); }
    // The encoding the input is turned into UTF-8 from; nothing when it is
    // read as it is.
    const TextEncoding *encoding() const { return encoding_.get(); }

private:
    // Appends what the next read brings; false at the end of the input.
    bool fill();
    // Chooses how the input is decoded, from its first block: as it is, or
    // from the encoding it names or is found in.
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
    std::size_t number_ = 0;
    std::size_t lineBefore_ = 0; // bytes of the line given out in pieces before
    bool inLine_ = false;        // a piece of the line is given out
    bool ended_ = false;
    bool started_ = false;   // the byte-order mark has been looked for
    bool skipLineFeed_ = false; // a CR ended the last line: a LF after it belongs to it
    std::optional<std::string> encodingName_;
    messages::Message name_;
    bool encodingChosen_ = false;
    std::unique_ptr<TextEncoding> encoding_; // none: UTF-8 as it is
};

} // namespace say
