#include "sound_string.h"

#include "sound_tables.h"

#include <algorithm>
#include <array>
#include <vector>

namespace convert {

namespace {

// Row of the word table for each ASCII character, -1 for none; built from the
// table so that the scan is not repeated for every character of the text.
constexpr auto asciiWordRows = [] {
    std::array<int, 128> rows{};
    rows.fill(-1);
    for (std::size_t row = wordTable.size(); row-- > 0;) {
        if (wordTable[row].character < rows.size())
            rows[wordTable[row].character] = static_cast<int>(row);
    }
    return rows;
}();

// The span of characters past ASCII that have a row: the letters of a text
// (Cyrillic, below "№") skip the scan.
struct Span {
    char32_t lowest = U'\U0010FFFF';
    char32_t highest = 0;
    constexpr bool holds(char32_t c) const { return c >= lowest && c <= highest; }
};
template <typename Table, typename Key> constexpr Span spanOf(const Table &table, Key key, char32_t from = 0)
{
    Span span;
    for (const auto &row : table) {
        const char32_t c = key(row);
        if (c >= from) {
            span.lowest = std::min(span.lowest, c);
            span.highest = std::max(span.highest, c);
        }
    }
    return span;
}
constexpr Span wordsPastAscii = spanOf(wordTable, [](const SpokenWord &row) { return row.character; }, 128);

// The conversion is made twice over (with and without where its codes came
// from): keep it in the loop of both.
std::u32string_view wordFor(std::u32string_view cur)
{
    if (cur.size() != 1)
        return cur;
    if (cur[0] < asciiWordRows.size()) {
        const int row = asciiWordRows[cur[0]];
        return row < 0 ? cur : wordTable[static_cast<std::size_t>(row)].word;
    }
    if (!wordsPastAscii.holds(cur[0]))
        return cur;
    for (const SpokenWord &row : wordTable) {
        if (cur[0] == row.character)
            return row.word;
    }
    return cur;
}

// Past the highest separator no character can fold.
constexpr char32_t highestSeparator = [] {
    char32_t highest = U' ';
    for (const char32_t mark : separatorMarks)
        highest = std::max(highest, mark);
    return highest;
}();

constexpr Span softeningLetters = spanOf(softeningTable, [](const SofteningLetter &row) { return row.letter; });
constexpr Span capitalLetters{U'Ё', U'Я'};

// Called twice for every character: keep it in the loop.
[[gnu::always_inline]] inline std::u32string_view foldSeparator(std::u32string_view c)
{
    if (c.size() != 1 || c[0] > highestSeparator)
        return c; // letters, and the words of the word table
    if (separatorMarks.find(c[0]) != std::u32string_view::npos)
        c = U" ";
    if (c == U" ")
        c = std::u32string_view(&separatorCode, 1);
    return c;
}

const SofteningLetter *softeningLetter(std::u32string_view cur)
{
    if (cur.size() != 1 || !(softeningLetters.holds(cur[0]) || capitalLetters.holds(cur[0])))
        return nullptr;
    const char32_t small = smallLetter(cur[0]);
    for (const SofteningLetter &row : softeningTable) {
        if (small == row.letter)
            return &row;
    }
    return nullptr;
}

// Where each code came from, kept only when asked for: the plain conversion
// passes NoSources, whose calls compile to nothing.
struct NoSources {
    void tookBack() {}
    void wrote(std::size_t, std::size_t) {}
};

class CodeSources {
public:
    explicit CodeSources(std::vector<TextRange> &ranges) : ranges_(ranges) {}

    // The last code is taken back: what is written next comes from its
    // characters too.
    void tookBack()
    {
        takenFrom_ = ranges_.back().begin;
        ranges_.pop_back();
    }

    // `count` codes were written for the character at `at`.
    void wrote(std::size_t count, std::size_t at)
    {
        const std::size_t begin = std::min(takenFrom_, at);
        takenFrom_ = npos;
        if (count == 0) {
            // A repeat is heard in the codes already written for the character before it.
            for (auto r = ranges_.rbegin(); r != ranges_.rend() && r->end == at; ++r)
                r->end = at + 1;
            return;
        }
        ranges_.insert(ranges_.end(), count, TextRange{begin, at + 1});
    }

private:
    static constexpr std::size_t npos = std::u32string_view::npos;
    std::vector<TextRange> &ranges_;
    std::size_t takenFrom_ = npos;
};

constexpr std::size_t npos = std::u32string_view::npos;

template <typename Sources> [[gnu::flatten]] std::u32string convertText(std::u32string_view text, Sources &&sources)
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
            const std::size_t k = prev.empty() ? std::u32string_view::npos : hardLetters.find(smallLetter(prev[0]));
            if (k == std::u32string_view::npos) {
                cur = letter->alone;
            } else {
                // The consonant is already written: take it back and write the pair.
                softened.assign(1, letter->keepsHard ? hardLetters[k] : softLetters[k]);
                softened += letter->vowel;
                cur = softened;
                if (!sounds.empty()) {
                    sounds.pop_back();
                    sources.tookBack();
                }
            }
        } else if (!prev.empty() && signs.find(smallLetter(prev[0])) != npos &&
                   vowelsAfterSign.find(smallLetter(text[i])) != npos) {
            // A letter of the text: the "и" that "&" is spoken as stays as it is.
            softened.assign(1, U'й');
            softened += cur;
            cur = softened;
        }

        sounds += cur;
        sources.wrote(cur.size(), i);
    }
    return sounds;
}

} // namespace

std::u32string toSoundString(std::u32string_view text)
{
    return convertText(text, NoSources());
}

TracedSoundString toTracedSoundString(std::u32string_view text)
{
    TracedSoundString traced;
    traced.sources.reserve(text.size() + text.size() / 4);
    traced.codes = convertText(text, CodeSources(traced.sources));
    return traced;
}

} // namespace convert
