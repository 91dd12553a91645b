#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace speechd {

// Where index marks fall in the sound string of a whole text: for each mark
// (its offset in code points, in order), how many codes of
// convert::toSoundString(text) come before it. The conversion's rules look
// only at a character's near neighbours, so each mark is found from the one
// before it and a few characters of context, and a text with many marks
// costs no more than one conversion.
std::vector<std::size_t> markPositions(const std::u32string &text, const std::vector<std::size_t> &offsets);

} // namespace speechd
