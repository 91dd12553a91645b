#pragma once

#include "sound_tables.h"

#include <array>
#include <cstdint>
#include <string_view>

// The rules of sound_tables.h one character at a time, for the conversions of
// sound_string.cpp and sound_stream.cpp alike, so that the two cannot differ.
namespace convert::rules {

// What the rules need to know of a character, looked up once. All zero is
// a character with nothing to know: rows and positions are kept one up.
// Four bytes, so that it is copied in one register.
struct Kind {
    std::uint8_t wordRowUp;   // its row of the word table
    std::uint8_t softeningUp; // its row of the softening table, capitals too
    std::uint8_t hardUp;      // its position in hardLetters, capitals too
    std::uint8_t flags;

    static constexpr std::uint8_t separator = 1;      // folds to the pause's code
    static constexpr std::uint8_t sign = 2;           // "ъ" or "ь", capitals too
    static constexpr std::uint8_t vowelAfterSign = 4; // "е" or "и", capitals too
    // A word, a softening letter or a separator: more than itself.
    static constexpr std::uint8_t special = 8;
    // A word of one letter, which may repeat the character before it.
    static constexpr std::uint8_t oneLetterWord = 16;
    constexpr bool is(std::uint8_t flag) const { return (flags & flag) != 0; }
};
static_assert(sizeof(Kind) == 4);

// Every character with something to know is below this but "№".
inline constexpr char32_t kKnownBelow = 0x460;

inline constexpr auto kinds = [] {
    std::array<Kind, kKnownBelow> table{};
    for (std::size_t row = wordTable.size(); row-- > 0;) {
        if (wordTable[row].character < kKnownBelow) {
            Kind &kind = table[wordTable[row].character];
            kind.wordRowUp = static_cast<std::uint8_t>(row + 1);
            kind.flags = static_cast<std::uint8_t>(wordTable[row].word.size() == 1 ? kind.flags | Kind::oneLetterWord
                                                                                  : kind.flags & ~Kind::oneLetterWord);
        }
    }
    for (const char32_t mark : separatorMarks)
        table[mark].flags |= Kind::separator;
    table[U' '].flags |= Kind::separator;
    for (char32_t c = 0; c < kKnownBelow; ++c) {
        const char32_t small = smallLetter(c);
        for (std::size_t row = 0; row < softeningTable.size(); ++row) {
            if (softeningTable[row].letter == small)
                table[c].softeningUp = static_cast<std::uint8_t>(row + 1);
        }
        if (const std::size_t k = hardLetters.find(small); k != std::u32string_view::npos)
            table[c].hardUp = static_cast<std::uint8_t>(k + 1);
        if (signs.find(small) != std::u32string_view::npos)
            table[c].flags |= Kind::sign;
        if (vowelsAfterSign.find(small) != std::u32string_view::npos)
            table[c].flags |= Kind::vowelAfterSign;
        if (table[c].wordRowUp != 0 || table[c].softeningUp != 0 || table[c].is(Kind::separator))
            table[c].flags |= Kind::special;
    }
    return table;
}();

constexpr int numberSignRow = [] {
    for (std::size_t row = 0; row < wordTable.size(); ++row) {
        if (wordTable[row].character == U'№')
            return static_cast<int>(row);
    }
    return -1;
}();
static_assert(numberSignRow >= 0);
static_assert([] {
    for (const SpokenWord &row : wordTable) {
        if (row.character >= kKnownBelow && row.character != U'№')
            return false;
    }
    return true;
}(), "a row of the word table past the known characters would never be reached");

constexpr Kind kindOf(char32_t c)
{
    if (c < kKnownBelow)
        return kinds[c];
    Kind kind{};
    if (c == U'№') {
        kind.wordRowUp = static_cast<std::uint8_t>(numberSignRow + 1);
        kind.flags = Kind::special;
    }
    return kind;
}

// A sink takes the codes of each character: code(c) writes one, word(row)
// the word of a row of the word table, takeBack() removes the last code
// written.
class Rules {
public:
    template <typename Sink> [[gnu::always_inline]] inline void step(char32_t c, Sink &sink)
    {
        // The previous character comes from the text, folded only as a separator.
        const std::uint64_t prevFolded = prevFolded_;
        const Kind prevKind = prevKind_;
        const Kind kind = kindOf(c);
        prevKind_ = kind;
        const char32_t cur = kind.is(Kind::separator) ? separatorCode : c;
        prevFolded_ = cur;
        // Most letters of a text are only themselves.
        if ((kind.flags & Kind::special) == 0) {
            if (cur == prevFolded)
                return; // a repeated character is heard once
            if (kind.is(Kind::vowelAfterSign) && prevKind.is(Kind::sign))
                sink.code(U'й');
            sink.code(cur);
            return;
        }
        if (kind.wordRowUp != 0) {
            const std::size_t row = kind.wordRowUp - 1U;
            // A repeat: the word of "&" after "и".
            if (kind.is(Kind::oneLetterWord) && wordTable[row].word[0] == prevFolded)
                return;
            sink.word(row);
            return;
        }
        if (cur == prevFolded)
            return;
        if (kind.softeningUp != 0) {
            const SofteningLetter &letter = softeningTable[kind.softeningUp - 1U];
            if (prevKind.hardUp == 0) {
                for (const char32_t code : letter.alone)
                    sink.code(code);
                return;
            }
            // The consonant is already written: take it back and write the pair.
            const std::size_t k = prevKind.hardUp - 1U;
            sink.takeBack();
            sink.code(letter.keepsHard ? hardLetters[k] : softLetters[k]);
            for (const char32_t code : letter.vowel)
                sink.code(code);
            return;
        }
        sink.code(cur); // a separator
    }

private:
    // Past every character: nothing comes before the first.
    static constexpr std::uint64_t kNone = std::uint64_t{1} << 32;
    std::uint64_t prevFolded_ = kNone;
    Kind prevKind_{};
};

} // namespace convert::rules
