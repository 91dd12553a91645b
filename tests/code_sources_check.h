#pragma once

// Holds where a traced conversion says its codes came from against the rules
// themselves: its codes are the plain conversion's; the characters of each
// code follow on from those of the code before, or are the same; together
// they cover the text; and the characters up to the end of any code, alone,
// give exactly the codes up to it, so that no code is put on characters the
// rules did not make it from.

#include "convert/sound_string.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// What is wrong, or "" when nothing is. The last check converts the text's
// beginnings again: it is made at `beginnings` places at most, spread over it.
// `plain` is the conversion it is traced from: the rules alone, or the whole
// way from text to sounds.
template <typename Plain>
std::string codeSourcesFault(std::u32string_view text, const convert::TracedSoundString &traced,
                             std::size_t beginnings, Plain plain)
{
    const std::u32string &codes = traced.codes;
    if (codes != plain(text))
        return "the codes are not those of the plain conversion";
    if (traced.sources.size() != codes.size())
        return "not one range of characters for each code";
    std::size_t covered = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const convert::TextRange &range = traced.sources[i];
        if (range.begin >= range.end || range.end > text.size())
            return "code " + std::to_string(i) + " comes from no characters, or from past the text";
        if (i > 0 && range == traced.sources[i - 1])
            continue;
        if (range.begin != covered)
            return "the characters of code " + std::to_string(i) + " do not follow on from those before";
        covered = range.end;
    }
    if (covered != text.size())
        return "the codes do not cover the whole text";

    const std::size_t stride = std::max<std::size_t>(1, codes.size() / std::max<std::size_t>(1, beginnings));
    for (std::size_t i = 0; i < codes.size(); i += stride) {
        // Up to the end of the characters of code i, and so of the codes that share them.
        std::size_t last = i;
        while (last + 1 < codes.size() && traced.sources[last + 1] == traced.sources[i])
            ++last;
        if (plain(text.substr(0, traced.sources[i].end)) != codes.substr(0, last + 1))
            return "the characters up to the end of code " + std::to_string(i) + " alone give other codes";
    }
    return {};
}

inline std::string codeSourcesFault(std::u32string_view text, const convert::TracedSoundString &traced,
                                    std::size_t beginnings = 1000)
{
    return codeSourcesFault(text, traced, beginnings, [](std::u32string_view t) { return convert::toSoundString(t); });
}
