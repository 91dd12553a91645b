#include "russian_reading.h"

#include <array>
#include <iterator>
#include <string_view>

namespace say {

namespace {

#include "russian_pairs.inc"

constexpr int kLetters = 32;
constexpr int kSpace = kLetters;
constexpr int kDigit = kLetters + 1;
constexpr int kLatin = kLetters + 2;
// Each a class of its own, as tools/make-russian-pairs counts them; the
// no-break space too, which is seldom where a space is.
constexpr std::u32string_view kMarks = U"«»—–…№‘’“”„•·§©®°±\u00A0";
constexpr int kFirstMark = kLetters + 3;
// Then ASCII's marks in kinds: ends of sentences and clauses, brackets that
// open, that close, and the rest.
constexpr std::array<std::string_view, 3> kAsciiKinds = {".,;:!?", "([{<", ")]}>"};
constexpr int kOtherMark = kFirstMark + static_cast<int>(kMarks.size() + kAsciiKinds.size());
static_assert(std::size(kPairCost) == kOtherMark + 1);
constexpr int kStrange = -1;
// A character of none of the classes costs more than the rarest pair.
constexpr long kStrangeCost = 100;
// A character of real Russian text costs about 24 eighths on average; read
// in a wrong Cyrillic encoding 45 and more (in Mac Cyrillic, whose small
// letters are Windows-1251's, about 27).
constexpr long kPlainCost = 32;

bool isSpace(char32_t c)
{
    return c == U' ' || (c >= U'\t' && c <= U'\r') || (c >= U'\u2000' && c <= U'\u200A') ||
           c == U'\u2028' || c == U'\u2029' || c == U'\u202F' || c == U'\u205F' || c == U'\u3000';
}

int classOf(char32_t c, bool &capital)
{
    capital = false;
    if (c >= U'а' && c <= U'я')
        return static_cast<int>(c - U'а');
    if (c >= U'А' && c <= U'Я') {
        capital = true;
        return static_cast<int>(c - U'А');
    }
    if (c == U'ё' || c == U'Ё') {
        capital = c == U'Ё';
        return static_cast<int>(U'е' - U'а');
    }
    if (isSpace(c))
        return kSpace;
    if (c >= U'0' && c <= U'9')
        return kDigit;
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'))
        return kLatin;
    if (const std::size_t mark = kMarks.find(c); mark != std::u32string_view::npos)
        return kFirstMark + static_cast<int>(mark);
    if (c > U' ' && c < U'\x7F') {
        for (std::size_t kind = 0; kind < kAsciiKinds.size(); ++kind) {
            if (kAsciiKinds[kind].find(static_cast<char>(c)) != std::string_view::npos)
                return kFirstMark + static_cast<int>(kMarks.size() + kind);
        }
        return kOtherMark;
    }
    return kStrange;
}

} // namespace

Reading &Reading::operator+=(const Reading &other)
{
    cost += other.cost;
    characters += other.characters;
    letters += other.letters;
    strange += other.strange;
    return *this;
}

bool Reading::plainlyRussian() const
{
    return strange == 0 && letters >= 2 && cost <= kPlainCost * static_cast<long>(characters + 1);
}

Reading readingOf(std::u32string_view text)
{
    Reading reading;
    int before = kSpace;
    int caseBefore = 3; // after a small letter, one capital, two, anything else
    bool starting = false; // `before` is the first letter of a word
    const auto take = [&](int now, bool capital) {
        if (before == kSpace && now == kSpace)
            return;
        // A quarter of the plain pair: the counts of starts are fewer.
        reading.cost += starting ? (3 * kStartCost[before][now] + kPairCost[before][now]) / 4 : kPairCost[before][now];
        starting = now < kLetters && before >= kLetters;
        if (now < kLetters) {
            reading.cost += kCaseCost[caseBefore][capital ? 0 : 1];
            caseBefore = !capital ? 0 : caseBefore == 1 || caseBefore == 2 ? 2 : 1;
        } else {
            caseBefore = 3;
        }
        before = now;
    };
    for (const char32_t c : text) {
        ++reading.characters;
        bool capital = false;
        const int now = classOf(c, capital);
        if (now == kStrange) {
            ++reading.strange;
            reading.cost += kStrangeCost;
            before = kOtherMark;
            caseBefore = 3;
            starting = false;
            continue;
        }
        reading.letters += now < kLetters ? 1 : 0;
        take(now, capital);
    }
    take(kSpace, false); // the end of the line
    return reading;
}

} // namespace say
