#include "utf8.h"

namespace convert {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character that starts at `at` and its length in bytes; a length of 0
// where the bytes there are not valid UTF-8.
struct Decoded {
    char32_t c;
    std::size_t length;
};

Decoded decodeAt(std::string_view bytes, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, smallest = 0x10000;
    }
    bool valid = length != 0 && at + length <= bytes.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        valid = isContinuation(next);
        c = (c << 6) | (next & 0x3F);
    }
    valid = valid && c >= smallest && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    return {c, valid ? length : 0};
}

} // namespace

std::u32string decodeUtf8(std::string_view bytes, std::optional<Utf8Error> *error)
{
    std::u32string text(bytes.size(), U'\0');
    char32_t *out = text.data();
    std::optional<Utf8Error> failed;
    for (std::size_t i = 0; i < bytes.size();) {
        const Decoded decoded = decodeAt(bytes, i);
        if (decoded.length == 0) {
            failed = Utf8Error{i};
            break;
        }
        *out++ = decoded.c;
        i += decoded.length;
    }
    if (error)
        *error = failed;
    // Cut to its length and returned as it is: a copy would hold the text twice.
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

std::optional<Utf8Error> findUtf8Error(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = decodeAt(bytes, i).length;
        if (length == 0)
            return Utf8Error{i};
        i += length;
    }
    return std::nullopt;
}

std::string encodeUtf8(std::u32string_view text)
{
    std::size_t size = 0;
    for (const char32_t c : text)
        size += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    std::string bytes(size, '\0');
    char *out = bytes.data();
    const auto put = [&out](char32_t byte) { *out++ = static_cast<char>(byte); };
    for (const char32_t c : text) {
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

} // namespace convert
