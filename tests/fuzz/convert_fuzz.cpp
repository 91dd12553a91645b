// Any bytes through the conversion, twice: as UTF-8 the way the command line
// and the window hand text over, and as raw code points of any value, the
// way a char32_t string can hold them. Beyond not crashing, the sound string
// must be made only of what the text and the tables supply.

#include "convert/sound_string.h"
#include "convert/sound_tables.h"
#include "convert/utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

// What a sound string may hold besides the characters of its text.
const std::u32string &writtenByTables()
{
    static const std::u32string letters = [] {
        std::u32string all(convert::softLetters);
        all += convert::separatorCode;
        for (const convert::SpokenWord &row : convert::wordTable)
            all += row.word;
        for (const convert::SofteningLetter &row : convert::softeningTable)
            all += std::u32string(row.vowel) + std::u32string(row.alone);
        return all;
    }();
    return letters;
}

// No character of the text gives more than the longest word.
constexpr std::size_t longestSound = [] {
    std::size_t longest = 2; // a softening letter alone: "йа"
    for (const convert::SpokenWord &row : convert::wordTable)
        longest = std::max(longest, row.word.size());
    return longest;
}();

[[noreturn]] void broken(const char *what)
{
    std::fprintf(stderr, "convert_fuzz: %s\n", what);
    std::abort();
}

void checkSounds(std::u32string_view text)
{
    const std::u32string sounds = convert::toSoundString(text);
    if (text.empty() != sounds.empty())
        broken("the sound string is empty exactly when the text is");
    if (sounds.size() > text.size() * longestSound)
        broken("the sound string is longer than its text can give");
    for (const char32_t c : sounds) {
        if (text.find(c) == std::u32string_view::npos && writtenByTables().find(c) == std::u32string::npos)
            broken("the sound string holds a character from neither the text nor the tables");
    }
    if (convert::toSoundString(text) != sounds)
        broken("the same text gave two sound strings");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    std::optional<convert::Utf8Error> error;
    const std::u32string decoded = convert::decodeUtf8(bytes, &error);
    if (error) {
        if (error->offset >= size)
            broken("a decoding error lies past the end of the bytes");
        // What comes before the error is the valid start of the bytes.
        if (convert::encodeUtf8(decoded) != bytes.substr(0, error->offset))
            broken("the text before a decoding error is not the bytes before it");
    } else {
        if (convert::encodeUtf8(decoded) != bytes)
            broken("valid UTF-8 does not survive decoding and encoding");
        checkSounds(decoded);
    }

    // Four bytes a character, little-endian, any value at all.
    std::u32string raw(size / 4, U'\0');
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<char32_t>(data[4 * i] | data[4 * i + 1] << 8 | data[4 * i + 2] << 16 |
                                       static_cast<std::uint32_t>(data[4 * i + 3]) << 24);
    }
    checkSounds(raw);
    const bool encodable = std::all_of(raw.begin(), raw.end(), [](char32_t c) {
        return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    });
    if (encodable) {
        std::optional<convert::Utf8Error> rawError;
        if (convert::decodeUtf8(convert::encodeUtf8(raw), &rawError) != raw || rawError)
            broken("code points do not survive encoding and decoding");
    }
    return 0;
}
