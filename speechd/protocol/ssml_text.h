#pragma once

#include <cstddef>
#include <functional>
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

// Whether `message` is SSML at all: false for a tag, a comment or a CDATA
// that is never closed. Quick, for a message of megabytes: its tags are
// found, and nothing is decoded.
bool isSsml(std::string_view message);

// Reads `message` (UTF-8). Elements that end a sentence or a paragraph, and
// <break/>, leave a space, so that the words on either side stay apart;
// every other tag leaves nothing. Comments, processing instructions and the
// DOCTYPE are dropped, CDATA is text. Returns none for a message that is
// not SSML at all (see isSsml), and once `going`, asked every 64 KiB of the
// message, says false: the text is then of no use.
std::optional<SsmlText> readSsml(std::string message, const std::function<bool()> &going = {});

} // namespace speechd
