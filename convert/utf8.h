#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace convert {

// Where a byte string stops being valid UTF-8.
struct Utf8Error {
    std::size_t offset; // of the first byte that does not belong
};

// Strict decoding: overlong forms, surrogates and values past U+10FFFF are errors.
std::u32string decodeUtf8(std::string_view bytes, std::optional<Utf8Error> *error = nullptr);
// Where decodeUtf8 would stop, without decoding: none for valid UTF-8.
std::optional<Utf8Error> findUtf8Error(std::string_view bytes);
std::string encodeUtf8(std::u32string_view text);

// What utf8CharAt gives for bytes that are a valid start of a character cut short.
inline constexpr std::size_t kUtf8Cut = static_cast<std::size_t>(-1);

// The character the `size` bytes at `at` start with, into `c`: its length,
// 0 when the bytes are not UTF-8 (strictly, as decodeUtf8), and kUtf8Cut
// when they are its valid start. Inline: the conversion's loop runs on it.
[[gnu::always_inline]] inline std::size_t utf8CharAt(const unsigned char *at, std::size_t size, char32_t &c)
{
    const auto continues = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    const unsigned char lead = at[0];
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    // Cyrillic, and every other character of two bytes, first.
    if ((lead & 0xE0) == 0xC0 && size >= 2 && continues(at[1])) {
        c = static_cast<char32_t>((lead & 0x1F) << 6 | (at[1] & 0x3F));
        return c >= 0x80 ? 2 : 0;
    }
    std::size_t length = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    const std::size_t present = length < size ? length : size;
    for (std::size_t k = 1; k < present; ++k) {
        if (!continues(at[k]))
            return 0;
        c = (c << 6) | (at[k] & 0x3F);
    }
    if (present < length)
        return kUtf8Cut;
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace convert
