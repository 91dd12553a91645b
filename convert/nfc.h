#pragma once

#include <string>

namespace convert {

// `text` in Unicode Normalization Form C, so that a letter typed as a base
// and a combining mark ("и" + U+0306, common in text from macOS and the web)
// is the one character the tables know ("й").
std::u32string toNfc(std::u32string text);

} // namespace convert
