#pragma once

#include <string>
#include <string_view>

namespace speechd {

// What CHAR says: the character's Russian name from the table of names
// («мягкий знак», «эй», «точка»), its capital by the same name; SSIP's
// "space" is «пробел». A character with no name is said as text is, and so
// is anything longer than one character.
std::u32string characterWords(std::u32string_view character);

// What KEY says: each part of an SSIP key name ("shift_a",
// "control_alt_delete") by its Russian word, or, for a part that is one
// character, by that character's name; a part the table does not know is
// said as text is.
std::u32string keyWords(std::u32string_view key);

} // namespace speechd
