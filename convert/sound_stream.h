#pragma once

#include "code_buffer.h"
#include "nfc.h"
#include "sound_rules.h"
#include "text_range.h"
#include "utf8.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

// The one way from text to sounds that every program takes: UTF-8 decoded
// strictly, brought to Normalization Form C, line breaks heard as spaces,
// and the rules, in one pass straight into the caller's output. The text may
// come in pieces cut anywhere, a character too; what the next piece may
// still change (the character before a combining mark, a consonant that a
// soft sign takes back) waits for it, so that memory does not grow with the
// text.
class SoundStream {
public:
    // Appends the codes of the next bytes of the text to `out`, in UTF-8 or
    // as code points. At the first byte that is not UTF-8 it stops and says
    // where it is, counted from the start of the text; what came before it
    // is in `out`. To leave such a piece out, go back to the place before it
    // and cut `out` back to its size then. With `more`, the bytes may end
    // inside a character, which the next piece finishes; without, that is
    // an error.
    std::optional<Utf8Error> add(std::string_view bytes, std::string &out, bool more = false);
    std::optional<Utf8Error> add(std::string_view bytes, std::u32string &out, bool more = false);
    std::optional<Utf8Error> add(std::string_view bytes, CodeBuffer &out, bool more = false);
    // The next code points of the text, which may be any values.
    void add(std::u32string_view text, std::string &out);
    void add(std::u32string_view text, std::u32string &out);
    void add(std::u32string_view text, CodeBuffer &out);

    // The text has ended: the codes that waited are written, and the stream
    // is ready for a new text. An error when the text ends inside a character.
    std::optional<Utf8Error> finish(std::string &out);
    std::optional<Utf8Error> finish(std::u32string &out);
    std::optional<Utf8Error> finish(CodeBuffer &out);

    // How many codes the text so far has, as the whole sound string will
    // hold them: where a mark put here falls. A combining mark after it no
    // longer joins the character before.
    std::size_t codesSoFar(std::u32string &out);

    // Where the stream stands in its text.
    class Place;
    Place place() const;
    void goBack(const Place &place);

private:
    struct State {
        rules::Rules rules;
        std::size_t offset = 0; // bytes of the text so far
        std::size_t codes = 0;  // written and held
        char32_t held = 0;      // the last code, which the next character may take back
        bool holding = false;
        std::array<unsigned char, 4> cut{}; // the start of a character that the next piece ends
        std::size_t cutSize = 0;
        // The last character that stands alone and the marks after it, which
        // may join it: brought to the form once the next such character comes.
        char32_t waiting = 0;
        bool hasWaiting = false;
        std::array<char32_t, Nfc::kLongestPiece> marks{};
        std::size_t markCount = 0;
    };
    template <typename Out> class Run;

    template <typename Out> std::optional<Utf8Error> addTo(std::string_view bytes, Out &out, bool more);
    template <typename Out> void addTo(std::u32string_view text, Out &out);
    template <typename Out> std::optional<Utf8Error> finishTo(Out &out);
    // Steps the character waiting and its marks through the rules.
    template <typename Out> void settleAll(Out &out);
    // A character off the fast path: one that stands alone after marks, or a mark.
    template <typename Out> void takeOne(char32_t c, Out &out);

    State state_;
    // What the form says of each character is remembered for the texts to come.
    Nfc nfc_;
};

class SoundStream::Place {
public:
    // Of the text so far.
    std::size_t bytes() const { return state_.offset; }

private:
    friend class SoundStream;
    State state_;
};

inline SoundStream::Place SoundStream::place() const
{
    Place place;
    place.state_ = state_;
    return place;
}

inline void SoundStream::goBack(const Place &place) { state_ = place.state_; }

// The sounds of a whole text in UTF-8, as UTF-8 or as code points, and where
// it stops being UTF-8.
std::string soundsOf(std::string_view utf8, std::optional<Utf8Error> *error = nullptr);
std::u32string soundCodesOf(std::string_view utf8, std::optional<Utf8Error> *error = nullptr);
// The sounds of a text of code points, which may be any values.
std::u32string soundCodesOf(std::u32string_view text);

// The window's form: the same codes as SoundStream gives for a text of code
// points and, for each, the characters of the text it was made from (see
// toTracedSoundString).
struct TracedSounds {
    std::u32string codes;
    std::vector<TextRange> sources; // in the text as it was given
};
TracedSounds tracedSoundsOf(std::u32string_view text);

} // namespace convert
