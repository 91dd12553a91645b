#include "utf8.h"

#include <cstdint>
#include <cstring>

namespace convert {

namespace {

// The character that starts at `at` and its length in bytes; a length of 0
// where the bytes there are not valid UTF-8, a character cut short among them.
struct Decoded {
    char32_t c;
    std::size_t length;
};

Decoded decodeAt(std::string_view bytes, std::size_t at)
{
    char32_t c = 0;
    const std::size_t length =
        utf8CharAt(reinterpret_cast<const unsigned char *>(bytes.data()) + at, bytes.size() - at, c);
    return {c, length == kUtf8Cut ? 0 : length};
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
    // A module's message of megabytes is checked before it is answered:
    // ASCII a word at a time, and a character of two bytes, such as
    // Cyrillic, without decoding it.
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t size = bytes.size();
    constexpr std::uint64_t kHighBits = 0x8080808080808080U;
    for (std::size_t i = 0; i < size;) {
        if (std::uint64_t word = 0; size - i >= sizeof word) {
            std::memcpy(&word, at + i, sizeof word);
            if ((word & kHighBits) == 0) {
                i += sizeof word;
                continue;
            }
        }
        const unsigned char lead = at[i];
        if (lead < 0x80) {
            ++i;
        } else if (lead >= 0xC2 && lead <= 0xDF && size - i >= 2 && (at[i + 1] & 0xC0) == 0x80) {
            i += 2;
        } else {
            const std::size_t length = decodeAt(bytes, i).length;
            if (length == 0)
                return Utf8Error{i};
            i += length;
        }
    }
    return std::nullopt;
}

std::string encodeUtf8(std::u32string_view text)
{
    // These sizes must match the branches below, since put() writes without checking for room.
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
