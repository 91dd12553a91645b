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

private:
    bool isNormal(std::u32string_view text);
    bool standsAlone(char32_t c);

    enum class Verdict : std::uint8_t { unknown, standsAlone, mayChange };
    std::vector<Verdict> verdicts_; // by code point, U+0000 to U+FFFF
};

// One text in Normalization Form C.
std::u32string toNfc(std::u32string text);

} // namespace convert
