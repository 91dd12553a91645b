#pragma once

#include <string>
#include <string_view>

namespace convert {

// The sound string of a text: one code per recording, in the order they are
// heard. Every character has a defined result; an empty text gives "".
std::u32string toSoundString(std::u32string_view text);

} // namespace convert
