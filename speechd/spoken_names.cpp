/*
 * Looks up Russian words for characters and key names in two tables. A key name is split at
 * underscores; a part missing from the key table goes the way of a character, which falls back to
 * converting it as text.
 */
#include "spoken_names.h"

#include "convert/latin_words.h"
#include "convert/nfc.h"
#include "convert/utf8.h"
#include "messages/speech_names.h"

#include <utf8proc.h>

#include <optional>

namespace speechd {

namespace {

std::optional<std::u32string> nameOf(char32_t c)
{
    const auto small = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
    for (const messages::speech::CharacterName &row : messages::speech::characterNames) {
        if (row.character == small || row.character == c)
            return convert::decodeUtf8(row.name.source);
    }
    return std::nullopt;
}

// Text that has no name of its own: Latin words as words, the rest as the conversion has it.
std::u32string asText(std::u32string_view text) { return convert::latinWordsInRussian(std::u32string(text)); }

} // namespace

std::u32string characterWords(std::u32string_view character)
{
    // The table has to keep a row for the space: the result is used unchecked.
    if (character == U"space")
        return *nameOf(U' ');
    // Composed first, so that a letter and its combining mark (и and U+0306) count as one
    // character for the lookup.
    const std::u32string composed = convert::toNfc(std::u32string(character));
    if (composed.size() == 1) {
        if (auto name = nameOf(composed.front()))
            return *name;
    }
    return asText(composed);
}

std::u32string keyWords(std::u32string_view key)
{
    std::u32string words;
    std::size_t from = 0;
    while (from <= key.size()) {
        // "shift_a" gives [0, 5) and [6, 7). With no underscore left, the end is the size, so
        // `from` passes it and the loop ends.
        const std::size_t to = std::min(key.find(U'_', from), key.size());
        const std::u32string part(key.substr(from, to - from));
        from = to + 1;
        // Leading, trailing or doubled underscores add neither words nor spaces.
        if (part.empty())
            continue;
        if (!words.empty())
            words += U' ';
        const std::string utf8 = convert::encodeUtf8(part);
        bool named = false;
        for (const messages::speech::KeyName &row : messages::speech::keyNames) {
            if (utf8 == row.key) {
                words += convert::decodeUtf8(row.name.source);
                named = true;
                break;
            }
        }
        if (!named)
            words += characterWords(part);
    }
    // "_" alone is no SSIP name, but it is a key.
    return words.empty() ? characterWords(key) : words;
}

} // namespace speechd
