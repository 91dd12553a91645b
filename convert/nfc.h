#pragma once

#include "text_range.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

// Brings text to Unicode Normalization Form C, so that a letter typed as a
// base and a combining mark ("и" + U+0306, common in text from macOS and the
// web) is the one character the tables know ("й"). Text that is in that form
// already (nearly all) is only looked at: what the library says of each
// character of the Basic Multilingual Plane is remembered for the texts to come.
class Nfc {
public:
    // The text in the form and, for each of its characters, those of the
    // text it was made from.
    struct Traced {
        std::u32string text;
        std::vector<TextRange> origins;
    };

    Nfc();
    std::u32string operator()(std::u32string text);
    Traced traced(std::u32string_view text);

    // Whether the character is as it is whatever stands around it: the form
    // leaves it alone and it never joins the character before.
    bool standsAlone(char32_t c)
    {
        if (c < 0x300)
            return true;
        if (c <= 0xFFFF && verdicts_[c] != Verdict::unknown)
            return verdicts_[c] == Verdict::standsAlone;
        return judge(c);
    }

    // What is remembered of each character of the Basic Multilingual Plane;
    // the table stays where it is for the life of this object, so that a
    // loop may keep it at hand.
    enum class Verdict : std::uint8_t { unknown, standsAlone, mayChange };
    const Verdict *verdicts() const { return verdicts_.data(); }

    // A character that stands alone and the marks after it are brought to
    // the form together; a run of marks longer than this is cut into pieces
    // of it, so that no text needs more memory than that for its marks.
    static constexpr std::size_t kLongestPiece = 32;

private:
    bool isNormal(std::u32string_view text);
    bool judge(char32_t c);

    std::vector<Verdict> verdicts_; // by code point, U+0000 to U+FFFF
};

// One text in Normalization Form C.
std::u32string toNfc(std::u32string text);

} // namespace convert
