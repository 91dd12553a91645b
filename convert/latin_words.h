#pragma once

#include <string>
#include <string_view>

namespace convert {

// The text with each word of Latin letters written in Russian ones, as a
// Russian reader says an English word ("Hello" "хелоу", "README" "ридми",
// "Downloads" "даунлоудс"), so that the conversion speaks it as a word and
// not through the codes of soft consonants. Everything else, letters with
// marks too, stays as it is. A capital after a small letter starts a new
// part of the word ("JavaScript": "java" and "script").
// A text with no Latin letter is given back as it is, not copied.
std::u32string latinWordsInRussian(std::u32string text);

} // namespace convert
