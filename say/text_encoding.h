#pragma once

#include "messages/message.h"

#include <optional>
#include <string>
#include <string_view>

namespace say {

// Turns the bytes of a text in another encoding into UTF-8, block by block
// as they are read: a character cut by the end of a block is finished with
// the next one. A byte the encoding does not know is kept as it is, so that
// the check of UTF-8 after it names its line.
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
    std::string cut_; // the start of a character that the next block ends
};

// The encoding of the bytes at the start of a text, told by its byte-order
// mark: "UTF-16LE", "UTF-32BE", ...; nothing for UTF-8's mark or none.
std::optional<std::string> encodingByMark(std::string_view start);

// Whether `bytes` are UTF-8, but for a character cut at their end.
bool looksLikeUtf8(std::string_view bytes);

// The encoding the bytes of a text seem to be in, as uchardet tells it
// ("UTF-8" for UTF-8 with a few bytes astray); nothing when it cannot tell.
std::optional<std::string> detectedEncoding(std::string_view bytes);

} // namespace say
