#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace speechd {

// An SSML <mark name="..."/>: where it stands in the plain text.
struct IndexMark {
    std::size_t offset; // in bytes of SsmlText::text
    std::string name;
};

// What an SSML message says: its text with the tags dropped and the entities
// decoded, and its index marks.
struct SsmlText {
    std::string text; // UTF-8, as the message had it
    std::vector<IndexMark> marks;
};

// Reads `message` (UTF-8). Elements that end a sentence or a paragraph, and
// <break/>, leave a space, so that the words on either side stay apart;
// every other tag leaves nothing. Comments, processing instructions and the
// DOCTYPE are dropped, CDATA is text. Returns none for a message that is
// not SSML at all: a tag that is never closed.
std::optional<SsmlText> readSsml(std::string_view message);

} // namespace speechd
