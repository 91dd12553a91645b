#pragma once

#include "text_range.h"

#include <string>
#include <string_view>
#include <vector>

namespace convert {

// The sound string of a text: one code per recording, in the order they are
// heard. Every character has a defined result; an empty text gives "".
std::u32string toSoundString(std::u32string_view text);

// The sound string and, for each code, the characters it was made from: a
// soft consonant and its vowel both come from the consonant and the letter
// that softens it, every code of a digit's word from the digit, and a
// character dropped as a repeat belongs to the codes before it. So the
// ranges follow one another without a gap and cover the whole text.
struct TracedSoundString {
    std::u32string codes;
    std::vector<TextRange> sources; // one for each code
};

// The same codes as toSoundString, with where each came from.
TracedSoundString toTracedSoundString(std::u32string_view text);

} // namespace convert
