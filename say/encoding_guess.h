#pragma once

#include "russian_reading.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace say {

// The Cyrillic single-byte encodings a text that names none may be in, in
// the order a tie is given: the commonest first.
inline constexpr std::array<const char *, 6> kSingleByteEncodings = {"WINDOWS-1251", "KOI8-R", "IBM866",
                                                                     "ISO-8859-5",   "KOI8-U", "MAC-CYRILLIC"};

// What bytes tell of themselves read as UTF-8.
struct Utf8Tally {
    std::size_t valid = 0;   // characters of more than one byte
    std::size_t invalid = 0; // bytes that are not UTF-8
    std::size_t letters = 0; // Russian ones
    // Valid UTF-8 with a Russian letter, which no line of a single-byte
    // encoding with a Russian word in it is.
    bool russian() const { return invalid == 0 && letters > 0; }
    Utf8Tally &operator+=(const Utf8Tally &other);
};

// Tells, line by line, which encoding a text that names none is in: UTF-8
// (valid but for a few bytes, whose lines are then named) or whichever
// Cyrillic single-byte encoding reads most as Russian. Each choice weighs
// every line given so far and what is known of the lines to come, so that
// a short first line of a stream does not fix a wrong choice for the rest;
// once the evidence is ample the choice stands, but for a line that is
// valid UTF-8 with Russian letters in it, which is always UTF-8.
class EncodingGuess {
public:
    EncodingGuess();

    // What `line` is read as: nothing for UTF-8, else the index in
    // kSingleByteEncodings. `ahead` is the input after it as far as it has
    // been read. Throws messages::Error when no encoding reads as text.
    std::optional<std::size_t> choose(std::string_view line, std::string_view ahead);

    // `bytes` in kSingleByteEncodings[encoding].
    std::u32string decode(std::string_view bytes, std::size_t encoding) const;

private:
    // What bytes tell of each reading of them.
    struct Evidence {
        Utf8Tally utf8;
        std::array<Reading, kSingleByteEncodings.size()> readings{};
        Evidence &operator+=(const Evidence &other);
    };
    Evidence evidenceOf(std::string_view bytes) const;
    // Nothing for UTF-8, an index, or kNone.
    std::optional<std::size_t> verdict(const Evidence &evidence) const;
    static bool ample(const Evidence &evidence, const std::optional<std::size_t> &choice);

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::array<std::array<char32_t, 256>, kSingleByteEncodings.size()> tables_{};
    Evidence past_;
    bool settled_ = false;
    std::size_t openLines_ = 0;
    std::optional<std::size_t> choice_;
};

// A text that starts with `start` and has no byte-order mark, when it is in
// UTF-16 or UTF-32: its encoding, as iconv names it ("UTF-16LE", ...).
// Nothing when it is not, or does not read as text in any of them.
std::optional<std::string> wideEncodingOf(std::string_view start);

} // namespace say
