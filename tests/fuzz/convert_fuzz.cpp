// Any bytes through the conversion, twice: as UTF-8 the way the command line
// and the window hand text over, and as raw code points of any value, the
// way a char32_t string can hold them. Beyond not crashing, the sound string
// must be the one that the rules, followed step by step as they are written
// here with their tables, give; and made only of sound codes and the
// characters of the text. The traced conversion must give the same codes,
// each from the characters that made it. The one way from text to sounds
// must give, whole, in pieces cut anywhere and traced, the codes of the text
// composed and its lines joined, and stop at the byte the decoding stops at.

#include "../code_sources_check.h"
#include "convert/nfc.h"
#include "convert/sound_stream.h"
#include "convert/sound_string.h"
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

// A Cyrillic capital as its small letter.
std::u32string lower(std::u32string c)
{
    if (c == U"Ё")
        return U"ё";
    if (c.size() == 1 && c[0] >= U'А' && c[0] <= U'Я')
        c[0] += U'а' - U'А';
    return c;
}

// The rules one character at a time, as strings, with no shortcut.
std::u32string byTheRules(std::u32string_view text)
{
    static const std::pair<std::u32string_view, std::u32string_view> words[] = {
        {U"1", U"один"},   {U"2", U"два"},     {U"3", U"три"},     {U"4", U"четыре"},  {U"5", U"pаt"},
        {U"6", U"шесt"},   {U"7", U"sеm"},     {U"8", U"воsеm"},   {U"9", U"dеvаt"},   {U"0", U"ноl"},
        {U"%", U"процент"}, {U"+", U"пlус"},   {U"*", U"умножиt"}, {U"/", U"dеlиt"},   {U"&", U"и"},
        {U"$", U"долар"},  {U"@", U"собака"},  {U"№", U"номер"},   {U"#", U"решетка"}, {U"=", U"равно"},
        {U"|", U"палочка"}, {U"<", U"меnше"},  {U">", U"боlшэ"},
    };
    const std::u32string_view hard = U"кнгзфвпрлдсмтб";
    const std::u32string_view soft = U"kngzfvprldsmtb";
    const auto fold = [](std::u32string c) {
        if (c == U"." || c == U"," || c == U"!" || c == U"?" || c == U";" || c == U":")
            c = U" ";
        if (c == U" ")
            c = U"-";
        return c;
    };
    std::u32string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::u32string prev = i == 0 ? U"" : std::u32string(1, text[i - 1]);
        std::u32string cur(1, text[i]);
        for (const auto &[character, word] : words) {
            if (cur == character)
                cur = word;
        }
        prev = fold(prev);
        cur = fold(cur);
        if (cur == prev)
            cur = U"";
        // Capitals soften and are softened as their small letters.
        const std::u32string small = cur.size() == 1 ? lower(cur) : cur;
        const std::u32string smallPrev = lower(prev);
        if (small == U"я" || small == U"ё" || small == U"ъ" || small == U"ь" || small == U"ю") {
            const std::size_t k = smallPrev.empty() ? std::u32string_view::npos : hard.find(smallPrev);
            if (k == std::u32string_view::npos) {
                cur = small == U"я" ? U"йа" : small == U"ё" ? U"йо" : small == U"ю" ? U"йу" : U"й";
            } else {
                const std::u32string s(1, soft[k]);
                cur = small == U"я" ? s + U"а" : small == U"ё" ? s + U"о" : small == U"ю" ? s + U"у"
                    : small == U"ь" ? s : std::u32string(1, hard[k]);
                if (!out.empty())
                    out.pop_back();
            }
        } else if ((smallPrev == U"ъ" || smallPrev == U"ь") && !cur.empty() &&
                   (lower(std::u32string(1, text[i])) == U"е" || lower(std::u32string(1, text[i])) == U"и")) {
            cur = U"й" + cur;
        }
        out += cur;
    }
    return out;
}

// A sound code the rules write: a Cyrillic letter, a soft consonant, a pause.
bool isSoundCode(char32_t c)
{
    return (c >= U'а' && c <= U'я') || c == U'ё' || std::u32string_view(U"kngzfvprldsmtb-").find(c) != std::u32string_view::npos;
}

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
    // No character gives more than the longest word, "решетка" or "палочка".
    if (sounds.size() > text.size() * 7)
        broken("the sound string is longer than its text can give");
    for (const char32_t c : sounds) {
        if (text.find(c) == std::u32string_view::npos && !isSoundCode(c))
            broken("the sound string holds a character that is neither a sound code nor of the text");
    }
    if (sounds != byTheRules(text))
        broken("the sound string is not the one the rules give");
    const std::string sourcesFault = codeSourcesFault(text, convert::toTracedSoundString(text), 16);
    if (!sourcesFault.empty())
        broken(sourcesFault.c_str());
}

// The longest run of characters that may join the one before: past the
// pieces normalisation is cut into, whole-text normalisation may differ.
std::size_t longestJoiningRun(std::u32string_view text)
{
    convert::Nfc nfc;
    std::size_t longest = 0;
    std::size_t run = 0;
    for (const char32_t c : text) {
        run = nfc.standsAlone(c) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

void checkOneWay(std::string_view bytes, std::optional<convert::Utf8Error> decodingError, std::u32string_view decoded)
{
    std::optional<convert::Utf8Error> error;
    const std::string whole = convert::soundsOf(bytes, &error);
    if (error.has_value() != decodingError.has_value() || (error && error->offset != decodingError->offset))
        broken("the one way stops at another byte than the decoding");
    if (error)
        return;
    // In pieces cut where the bytes themselves say.
    convert::SoundStream stream;
    std::string pieces;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t size = 1 + static_cast<unsigned char>(bytes[at]) % 7;
        if (stream.add(bytes.substr(at, size), pieces, true))
            broken("a piece of valid UTF-8 is refused");
        at += size;
    }
    if (stream.finish(pieces))
        broken("valid UTF-8 ends inside a character");
    if (pieces != whole)
        broken("the codes in pieces are not those of the whole text");
    // Straight into a buffer, as slogofon-say --codes writes them, in other pieces.
    convert::CodeBuffer buffer;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t size = 1 + static_cast<unsigned char>(bytes[bytes.size() - 1 - at]) % 13;
        if (stream.add(bytes.substr(at, size), buffer, true))
            broken("a piece of valid UTF-8 is refused on its way into a buffer");
        at += size;
    }
    if (stream.finish(buffer) || buffer.view() != whole)
        broken("the codes written into a buffer are not those of the whole text");
    if (convert::encodeUtf8(convert::tracedSoundsOf(decoded).codes) != whole)
        broken("the traced codes are not those of the one way");
    if (longestJoiningRun(decoded) < convert::Nfc::kLongestPiece) {
        std::u32string text = convert::toNfc(std::u32string(decoded));
        for (char32_t &c : text)
            c = c == U'\n' || c == U'\r' ? U' ' : c;
        if (convert::encodeUtf8(byTheRules(text)) != whole)
            broken("the one way is not the rules of the text composed, its lines joined");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    std::optional<convert::Utf8Error> error;
    const std::u32string decoded = convert::decodeUtf8(bytes, &error);
    checkOneWay(bytes, error, decoded);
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
    if (convert::soundCodesOf(raw) != convert::tracedSoundsOf(raw).codes)
        broken("code points of any value: the traced codes are not those of the one way");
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
