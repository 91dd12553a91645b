/*
 * Respells each run of Latin letters in Russian letters and copies every other character through.
 * The entry point cuts the text into lower-case parts, and each part is read left to right on its
 * own: the long vowel before a silent final "e" is tried first, then the table of spellings, then
 * single letters with rules that look at their neighbours. The tables are constant and nothing is
 * kept between calls.
 */
#include "latin_words.h"

#include <algorithm>
#include <array>

namespace convert {

namespace {

// Plain a to z only: a letter with a mark ends the word before it.
bool isLatin(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool isUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
char32_t lower(char32_t c) { return isUpper(c) ? c - U'A' + U'a' : c; }
// Expects a small letter, as does isConsonant; "y" counts as a vowel in both.
bool isVowel(char32_t c) { return std::u32string_view(U"aeiouy").find(c) != std::u32string_view::npos; }
bool isConsonant(char32_t c) { return c >= U'a' && c <= U'z' && !isVowel(c); }

enum class Where { anywhere, start, end };

// Letters read together, tried in this order before a letter alone.
struct Spelling {
    std::u32string_view latin;
    std::u32string_view russian;
    Where where;
};

// The first row that fits wins, so "ough" must stay above "ou", and the "ow" and "ows" for a
// word's end above the "ow" for anywhere.
inline constexpr auto spellings = std::to_array<Spelling>({
    {U"kn", U"н", Where::start},
    {U"wr", U"р", Where::start},
    {U"tion", U"шн", Where::anywhere},
    {U"sion", U"жн", Where::anywhere},
    {U"ture", U"чер", Where::anywhere},
    {U"ough", U"оу", Where::anywhere},
    {U"igh", U"ай", Where::anywhere},
    {U"tch", U"ч", Where::anywhere},
    {U"sch", U"ск", Where::anywhere},
    {U"sh", U"ш", Where::anywhere},
    {U"ch", U"ч", Where::anywhere},
    {U"th", U"т", Where::anywhere},
    {U"ph", U"ф", Where::anywhere},
    {U"wh", U"у", Where::anywhere},
    {U"ck", U"к", Where::anywhere},
    {U"qu", U"кв", Where::anywhere},
    {U"ee", U"и", Where::anywhere},
    {U"ea", U"и", Where::anywhere},
    {U"oo", U"у", Where::anywhere},
    {U"ou", U"ау", Where::anywhere},
    {U"oa", U"оу", Where::anywhere},
    {U"ow", U"оу", Where::end},
    {U"ows", U"оус", Where::end},
    {U"ow", U"ау", Where::anywhere},
    {U"ai", U"эй", Where::anywhere},
    {U"ay", U"эй", Where::anywhere},
    {U"ey", U"эй", Where::anywhere},
    {U"oi", U"ой", Where::anywhere},
    {U"oy", U"ой", Where::anywhere},
    {U"au", U"о", Where::anywhere},
    {U"aw", U"о", Where::anywhere},
    {U"ew", U"ью", Where::anywhere},
    {U"ie", U"и", Where::end},
    {U"le", U"л", Where::end},
});

// A letter alone, from a to z.
inline constexpr std::array<std::u32string_view, 26> letters = {
    U"а", U"б", U"к", U"д", U"е", U"ф", U"г", U"х", U"и", U"дж", U"к", U"л", U"м",
    U"н", U"о", U"п", U"к", U"р", U"с", U"т", U"у", U"в", U"у", U"кс", U"и", U"з",
};

// A vowel that says its own name: before one consonant and a final "e" ("name", "file").
std::u32string_view longVowel(char32_t c)
{
    // Only "u" reaches the default, since silentE has already required a vowel here.
    switch (c) {
    case U'a': return U"эй";
    case U'e': return U"и";
    case U'i':
    case U'y': return U"ай";
    case U'o': return U"оу";
    default: return U"ю";
    }
}

// Needs small letters a to z: the last fallback indexes the table of letters by c - 'a'.
std::u32string wordInRussian(const std::u32string &w)
{
    const std::size_t n = w.size();
    // "name": the final e is silent and the vowel before its consonant long.
    const bool silentE = n >= 3 && w[n - 1] == U'e' && isConsonant(w[n - 2]) && isVowel(w[n - 3]) &&
                         (n == 3 || !isVowel(w[n - 4]));
    // Whether a vowel stands before the last letter; without one, a final "e" has to be sounded
    // ("the" gives "ти").
    bool otherVowel = false;
    for (std::size_t i = 0; i + 1 < n; ++i)
        otherVowel = otherVowel || isVowel(w[i]);

    std::u32string out;
    std::size_t i = 0;
    while (i < n) {
        const char32_t c = w[i];
        const std::u32string_view rest = std::u32string_view(w).substr(i);
        if (silentE && i == n - 1)
            break;
        // Ahead of the spellings, or "ew" would take the first two letters of "ewe".
        if (silentE && i == n - 3) {
            out += longVowel(c);
            ++i;
            continue;
        }
        bool spelled = false;
        for (const Spelling &s : spellings) {
            if (!rest.starts_with(s.latin) || (s.where == Where::start && i != 0) ||
                (s.where == Where::end && rest.size() != s.latin.size()))
                continue;
            out += s.russian;
            i += s.latin.size();
            spelled = true;
            break;
        }
        if (spelled)
            continue;
        const char32_t next = i + 1 < n ? w[i + 1] : U'\0';
        // The first of the pair is skipped and the second read in its own context, so "cc" before
        // "e" still ends as "с".
        if (isConsonant(c) && next == c) {
            ++i; // a doubled consonant is one sound
            continue;
        }
        // Order matters: "e" at the start is settled before the final "e" and "o" look at w[i -
        // 1]. A final "e" is dropped after a single consonant when another vowel exists ("house"
        // gives "хаус"), but sounded after two ("readme" gives "ридми").
        if (c == U'c' && (next == U'e' || next == U'i' || next == U'y'))
            out += U"с";
        else if (c == U'g' && next == U'e' && silentE && i == n - 2)
            out += U"дж";
        else if (c == U'w' && next == U'i')
            out += U"в";
        else if (c == U'y' && i == 0 && isVowel(next))
            out += U"й";
        else if (c == U'e' && i == 0)
            out += U"э";
        else if (c == U'e' && i == n - 1 && i > 0 && isConsonant(w[i - 1]))
            out += otherVowel && !(i >= 2 && isConsonant(w[i - 2])) ? U"" : U"и";
        else if (c == U'o' && i == n - 1 && n >= 3 && isConsonant(w[i - 1]))
            out += U"оу";
        else
            out += letters[c - U'a'];
        ++i;
    }
    return out;
}

} // namespace

std::u32string latinWordsInRussian(std::u32string text)
{
    if (std::none_of(text.begin(), text.end(), isLatin))
        return text;
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isLatin(text[i])) {
            out += text[i++];
            continue;
        }
        std::u32string word;
        // The first letter is taken unconditionally, so the outer loop moves on even when it is a
        // capital. Case is compared in the original text: "JSONFile" has no small letter before a
        // capital and stays one part.
        do {
            word += lower(text[i]);
            ++i;
        } while (i < text.size() && isLatin(text[i]) && !(isUpper(text[i]) && !isUpper(text[i - 1])));
        // Parts are joined without a gap, yet the rules for a word's start and end apply to each.
        out += wordInRussian(word);
    }
    return out;
}

} // namespace convert
