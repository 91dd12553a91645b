#pragma once

#include "messages/message.h"

#include <optional>
#include <string>
#include <string_view>

namespace say {

// Turns the bytes of a text in another encoding into UTF-8, block by block
// as they are read: a character cut by the end of a block is finished with
// the next one. What the encoding does not know (a byte, or an unpaired
// surrogate of UTF-16) becomes a byte that is never UTF-8, 0xFF, so that the
// check of UTF-8 after it names its line, and the rest stays aligned.
class TextEncoding {
public:
    // As iconv names it. Throws messages::Error when it knows no such encoding.
    explicit TextEncoding(const std::string &name);
    ~TextEncoding();
    TextEncoding(const TextEncoding &) = delete;
    TextEncoding &operator=(const TextEncoding &) = delete;

    // Appends the UTF-8 of `bytes` to `out`; `last` is the end of the input.
    void decode(std::string_view bytes, bool last, std::string &out);

    const std::string &name() const { return name_; }

private:
    std::string name_;
    void *converter_;
    std::size_t unit_; // the bytes of one code unit: 1, 2 or 4
    std::string cut_; // the start of a character that the next block ends
};

// The encoding of the bytes at the start of a text, told by its byte-order
// mark: "UTF-16LE", "UTF-32BE", ...; nothing for UTF-8's mark or none.
std::optional<std::string> encodingByMark(std::string_view start);

// iconv's `name`, with the byte order of the text that starts with `start`
// where the name gives none (UTF-16, UTF-32) and the text has no mark, as
// its bytes tell it, else big-endian: iconv would take this machine's.
std::string withByteOrder(const std::string &name, std::string_view start);

// Whether iconv's `name` is UTF-8's.
bool isUtf8Name(std::string_view name);

} // namespace say
