#include "sound_string.h"

#include "sound_tables.h"

namespace convert {

namespace {

std::u32string_view wordFor(std::u32string_view cur)
{
    // Every row is ASCII but "№": skip the scan for the letters of the text.
    if (cur.size() != 1 || (cur[0] >= 0x80 && cur[0] != U'№'))
        return cur;
    for (const SpokenWord &row : wordTable) {
        if (cur[0] == row.character)
            return row.word;
    }
    return cur;
}

std::u32string_view foldSeparator(std::u32string_view c)
{
    if (c.size() == 1 && separatorMarks.find(c[0]) != std::u32string_view::npos)
        c = U" ";
    if (c == U" ")
        c = std::u32string_view(&separatorCode, 1);
    return c;
}

const SofteningLetter *softeningLetter(std::u32string_view cur)
{
    if (cur.size() != 1)
        return nullptr;
    for (const SofteningLetter &row : softeningTable) {
        if (cur[0] == row.letter)
            return &row;
    }
    return nullptr;
}

} // namespace

std::u32string toSoundString(std::u32string_view text)
{
    std::u32string sounds;
    sounds.reserve(text.size() + text.size() / 4);
    std::u32string softened; // the consonant-plus-letter pair, rebuilt in place
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The previous character comes from the text, never from what was written.
        std::u32string_view prev = i == 0 ? std::u32string_view() : text.substr(i - 1, 1);
        std::u32string_view cur = text.substr(i, 1);

        cur = wordFor(cur);
        prev = foldSeparator(prev);
        cur = foldSeparator(cur);

        // A repeated character is heard once.
        if (cur == prev)
            cur = {};

        if (const SofteningLetter *letter = softeningLetter(cur)) {
            const std::size_t k = prev.empty() ? std::u32string_view::npos : hardLetters.find(prev[0]);
            if (k == std::u32string_view::npos) {
                cur = letter->alone;
            } else {
                // The consonant is already written: take it back and write the pair.
                softened.assign(1, letter->keepsHard ? hardLetters[k] : softLetters[k]);
                softened += letter->vowel;
                cur = softened;
                if (!sounds.empty())
                    sounds.pop_back();
            }
        }

        sounds += cur;
    }
    return sounds;
}

} // namespace convert
