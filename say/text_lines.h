#pragma once

#include "byte_lines.h"
#include "encoding_guess.h"
#include "options.h"
#include "text_input.h"

#include "convert/nfc.h"
#include "convert/sound_stream.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace say {

// The one way slogofon-say reads the text of -f FILE or standard input:
// line by line, each in the encoding --encoding names, else the one its
// byte-order mark or its bytes tell, and in Normalization Form C. A line
// that is not text is named, the first few of them, and at the end how
// many more, and left out.
class TextLines {
public:
    // Throws InputError when the input cannot be opened.
    explicit TextLines(const Options &options);
    ~TextLines();
    TextLines(const TextLines &) = delete;
    TextLines &operator=(const TextLines &) = delete;

    // Between the pieces of a long line, the caller may write the codes out:
    // true when it did, and `codes` is empty again.
    using WrittenOut = std::function<bool()>;

    // Reads the next line, with its Latin words in Russian letters under
    // --latin, and appends its sound codes to those of the text so far, the
    // one way from text to sounds (`stream`), after `joint`;
    // `spoken` is false, and the line's codes still in `codes` left out,
    // when the line is not text. False at the end of the input. Throws
    // InputError.
    bool next(convert::SoundStream &stream, std::u32string &codes, bool &spoken, std::u32string_view joint = {},
              const WrittenOut &writtenOut = {});
    bool next(convert::SoundStream &stream, convert::CodeBuffer &codes, bool &spoken, std::u32string_view joint = {},
              const WrittenOut &writtenOut = {});
    // 1-based number of the line next() gave last.
    std::size_t lineNumber() const { return bytes_.lineNumber(); }
    // Whether the lines given so far are all the input has brought.
    bool caughtUp() const { return bytes_.caughtUp(); }
    // Whether a line was left out.
    bool anyInvalid() const { return invalid_ > 0; }

private:
    template <typename Out>
    bool nextTo(convert::SoundStream &stream, Out &codes, bool &spoken, std::u32string_view joint,
                const WrittenOut &writtenOut);
    // The single-byte encoding `line` is read in, told when it is new;
    // nothing for UTF-8.
    std::optional<std::size_t> encodingOf(std::string_view line);
    // Names `line`, which is not text: `offset` is where it stops being UTF-8.
    void nameInvalid(std::size_t offset);
    // The text of `line` in `encoding` (UTF-8 when none), or nothing (named)
    // when it is not text.
    std::optional<std::u32string> decode(std::string_view line, std::optional<std::size_t> encoding);
    void named(const messages::Message &message);

    TextInput input_;
    messages::Message name_;
    ByteLines bytes_;
    std::optional<EncodingGuess> guess_; // when the encoding is to be told from the text
    std::optional<std::size_t> told_;    // the encoding last said to be taken
    std::size_t invalid_ = 0;
    bool latin_;
    convert::Nfc nfc_;
};

} // namespace say
