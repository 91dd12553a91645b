#include "nfc.h"

#include "utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <utf8proc.h>

namespace convert {

namespace {

constexpr auto kCompose = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);

// Hangul vowels and trailing consonants join the syllable before them by
// rule, not by the library's table of pairs.
bool isHangulJamoToJoin(char32_t c)
{
    return (c >= 0x1161 && c <= 0x1175) || (c >= 0x11A8 && c <= 0x11C2);
}

// The character as it is, whatever stands around it: normalisation leaves it
// alone (Normalization Form C's quick check answers yes) and it never
// combines with the one before.
bool standsAloneByTheLibrary(char32_t c)
{
    const auto code = static_cast<utf8proc_int32_t>(c);
    const utf8proc_property_t *property = utf8proc_get_property(code);
    if (property->combining_class != 0 || isHangulJamoToJoin(c))
        return false;
    // The library marks the second of a pair that composes at 0x8000 and above.
    if (property->comb_index != UINT16_MAX && property->comb_index >= 0x8000)
        return false;
    if (property->decomp_seqindex == UINT16_MAX || property->decomp_type != 0)
        return true;
    // Composed ("й", "ё"): it stands when it composes back to itself, and not
    // when it is a singleton or excluded from composition.
    utf8proc_int32_t parts[8];
    const utf8proc_ssize_t count = utf8proc_decompose_char(
        code, parts, 8, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE), nullptr);
    if (count < 2 || count > 8)
        return false;
    return utf8proc_normalize_utf32(parts, count, kCompose) == 1 && parts[0] == code;
}

} // namespace

Nfc::Nfc() : verdicts_(0x10000, Verdict::unknown) {}

bool Nfc::judge(char32_t c)
{
    // No character at all: it joins nothing, and the library has no entry for it.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return true;
    if (c > 0xFFFF)
        return standsAloneByTheLibrary(c);
    Verdict &verdict = verdicts_[c];
    if (verdict == Verdict::unknown)
        verdict = standsAloneByTheLibrary(c) ? Verdict::standsAlone : Verdict::mayChange;
    return verdict == Verdict::standsAlone;
}

bool Nfc::isNormal(std::u32string_view text)
{
    const Verdict *known = verdicts_.data();
    for (const char32_t c : text) {
        // Below U+0300 every character stands alone; past the plane nothing is remembered.
        if (c < 0x300 || (c <= 0xFFFF && known[c] == Verdict::standsAlone))
            continue;
        if (!standsAlone(c))
            return false;
    }
    return true;
}

std::u32string Nfc::operator()(std::u32string text)
{
    if (isNormal(text))
        return text;
    const std::string bytes = encodeUtf8(text);
    utf8proc_uint8_t *normal = nullptr;
    const utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t *>(bytes.data()),
                                                 static_cast<utf8proc_ssize_t>(bytes.size()), &normal, kCompose);
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(normal, &std::free);
    // Only code points the library does not know fail; the text is then left as it is.
    if (length < 0)
        return text;
    return decodeUtf8(std::string_view(reinterpret_cast<const char *>(normal), static_cast<std::size_t>(length)));
}

Nfc::Traced Nfc::traced(std::u32string_view text)
{
    Traced traced;
    traced.origins.reserve(text.size());
    if (isNormal(text)) {
        traced.text = text;
        for (std::size_t i = 0; i < text.size(); ++i)
            traced.origins.push_back({i, i + 1});
        return traced;
    }
    // Normalisation never reaches back over a character that stands alone:
    // the text is brought to the form piece by piece, each piece one such
    // character and the marks and letters after it that may join it.
    std::size_t begin = 0;
    for (std::size_t end = 1; end <= text.size(); ++end) {
        if (end < text.size() && !standsAlone(text[end]) && end - begin < kLongestPiece)
            continue;
        const std::u32string piece = (*this)(std::u32string(text.substr(begin, end - begin)));
        traced.text += piece;
        traced.origins.insert(traced.origins.end(), piece.size(), TextRange{begin, end});
        begin = end;
    }
    return traced;
}

std::u32string toNfc(std::u32string text)
{
    return Nfc()(std::move(text));
}

} // namespace convert
