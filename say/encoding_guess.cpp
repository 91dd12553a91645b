#include "encoding_guess.h"

#include "convert/utf8.h"

#include "messages/say_texts.h"

#include <cstdint>

#include <iconv.h>

namespace say {

namespace {

// Enough of what comes to tell the encoding of a file from its first line.
constexpr std::size_t kLookedAhead = std::size_t{1} << 16;
// After so many lines that still leave it open, the choice stands anyway:
// each would otherwise weigh all that is read ahead again.
constexpr std::size_t kMostOpenLines = 256;
constexpr char32_t kNoCharacter = U'\uFFFD';
// -ln of each encoding's share of Russian texts that are not UTF-8, in
// eighths of a nat, as kSingleByteEncodings orders them: a short text that
// reads as well in two is taken to be in the commoner.
constexpr std::array<long, kSingleByteEncodings.size()> kShareCost = {3, 13, 28, 37, 31, 31};

bool isLetter(char32_t c)
{
    return (c >= U'А' && c <= U'я') || c == U'Ё' || c == U'ё';
}

// The length of the UTF-8 character `bytes` start with, and its `value`; 0
// when no valid one starts there.
std::size_t utf8At(std::string_view bytes, char32_t &value)
{
    const std::size_t length =
        convert::utf8CharAt(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), value);
    return length == convert::kUtf8Cut ? 0 : length;
}

// What the bytes past ASCII say of `bytes` as UTF-8; up to the first byte
// that is not UTF-8 only, when `toFirstInvalid`, which is all a settled
// choice asks of a line.
Utf8Tally utf8TallyOf(std::string_view bytes, bool toFirstInvalid)
{
    Utf8Tally tally;
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t value = 0;
        const std::size_t length = utf8At(bytes.substr(i), value);
        if (length == 0) {
            ++tally.invalid;
            if (toFirstInvalid)
                break;
            ++i;
            continue;
        }
        ++tally.valid;
        tally.letters += isLetter(value) ? 1 : 0;
        i += length;
    }
    return tally;
}

std::array<char32_t, 256> tableOf(const char *name)
{
    std::array<char32_t, 256> table{};
    const iconv_t converter = ::iconv_open("UTF-32LE", name);
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        char in = static_cast<char>(byte);
        unsigned char out[8] = {};
        char *from = &in;
        auto *to = reinterpret_cast<char *>(out);
        std::size_t left = 1;
        std::size_t room = sizeof out;
        ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
        const bool done = ::iconv(converter, &from, &left, &to, &room) != static_cast<std::size_t>(-1) &&
                          room == sizeof out - 4;
        table[byte] = done ? static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24) : kNoCharacter;
    }
    ::iconv_close(converter);
    return table;
}

// The text of `bytes` in a wide encoding of `unit` bytes, least significant first or not.
std::u32string wideText(std::string_view bytes, std::size_t unit, bool littleEndian)
{
    std::u32string text;
    const auto at = [&](std::size_t i) {
        char32_t value = 0;
        for (std::size_t k = 0; k < unit; ++k)
            value |= static_cast<char32_t>(static_cast<unsigned char>(bytes[i + k]))
                     << (8 * (littleEndian ? k : unit - 1 - k));
        return value;
    };
    for (std::size_t i = 0; i + unit <= bytes.size(); i += unit) {
        const char32_t value = at(i);
        if (unit == 4) {
            text += value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ? kNoCharacter : value;
        } else if (value >= 0xD800 && value <= 0xDBFF && i + 2 * unit <= bytes.size() && at(i + unit) >= 0xDC00 &&
                   at(i + unit) <= 0xDFFF) {
            text += static_cast<char32_t>(0x10000 + ((value - 0xD800) << 10) + (at(i + unit) - 0xDC00));
            i += unit;
        } else {
            text += value >= 0xD800 && value <= 0xDFFF ? kNoCharacter : value;
        }
    }
    return text;
}

} // namespace

Utf8Tally &Utf8Tally::operator+=(const Utf8Tally &other)
{
    valid += other.valid;
    invalid += other.invalid;
    letters += other.letters;
    return *this;
}

EncodingGuess::Evidence &EncodingGuess::Evidence::operator+=(const Evidence &other)
{
    utf8 += other.utf8;
    for (std::size_t i = 0; i < readings.size(); ++i)
        readings[i] += other.readings[i];
    return *this;
}

EncodingGuess::EncodingGuess()
{
    for (std::size_t i = 0; i < kSingleByteEncodings.size(); ++i)
        tables_[i] = tableOf(kSingleByteEncodings[i]);
}

std::u32string EncodingGuess::decode(std::string_view bytes, std::size_t encoding) const
{
    std::u32string text(bytes.size(), U'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = tables_[encoding][static_cast<unsigned char>(bytes[i])];
    return text;
}

EncodingGuess::Evidence EncodingGuess::evidenceOf(std::string_view bytes) const
{
    Evidence evidence;
    evidence.utf8 = utf8TallyOf(bytes, false);
    for (std::size_t i = 0; i < kSingleByteEncodings.size(); ++i)
        evidence.readings[i] = readingOf(decode(bytes, i));
    return evidence;
}

std::optional<std::size_t> EncodingGuess::verdict(const Evidence &evidence) const
{
    const Utf8Tally &utf8 = evidence.utf8;
    if (utf8.valid == 0 && utf8.invalid == 0)
        return std::nullopt;
    // Of the readings as Russian, the likeliest: the least cost, with what
    // each encoding's share of Russian texts adds.
    std::size_t best = kNone;
    long least = 0;
    for (std::size_t i = 0; i < evidence.readings.size(); ++i) {
        const Reading &reading = evidence.readings[i];
        const long cost = reading.cost + kShareCost[i];
        if (reading.russian() && (best == kNone || cost < least)) {
            best = i;
            least = cost;
        }
    }
    const Reading &reading = evidence.readings[best == kNone ? 0 : best];
    // A text in a single-byte encoding is hardly ever valid UTF-8 for more
    // than a few characters; when it is, its UTF-8 holds no Russian letter.
    const bool mostlyUtf8 = utf8.valid > 0 && utf8.invalid <= utf8.valid;
    if (mostlyUtf8 && !(utf8.letters == 0 && reading.plainlyRussian()))
        return std::nullopt;
    if (best != kNone)
        return best;
    if (utf8.valid > 0)
        return std::nullopt;
    return kNone;
}

bool EncodingGuess::ample(const Evidence &evidence, const std::optional<std::size_t> &choice)
{
    if (!choice)
        return evidence.utf8.valid >= 64 && evidence.utf8.invalid * 4 <= evidence.utf8.valid;
    return evidence.readings[*choice].letters >= 200;
}

std::optional<std::size_t> EncodingGuess::choose(std::string_view line, std::string_view ahead)
{
    // A line of Russian UTF-8 among others (two files put together, a log
    // with two writers) is UTF-8 whatever they are in.
    if (settled_)
        return choice_ && utf8TallyOf(line, true).russian() ? std::nullopt : choice_;
    const Evidence own = evidenceOf(line);
    Evidence all = past_;
    all += own;
    all += evidenceOf(ahead.substr(0, kLookedAhead));
    const std::optional<std::size_t> choice = verdict(all);
    if (choice == kNone)
        throw messages::Error(messages::Message(messages::say::encodingUnknown));
    past_ += own;
    choice_ = choice;
    settled_ = ample(all, choice) || ++openLines_ >= kMostOpenLines;
    if (own.utf8.russian())
        return std::nullopt;
    return choice;
}

std::optional<std::string> wideEncodingOf(std::string_view start)
{
    std::size_t zeros = 0;
    std::size_t low = 0;
    for (const char c : start) {
        zeros += c == '\0' ? 1 : 0;
        low += c > '\0' && c < '\x09' ? 1 : 0;
    }
    // Text in a byte encoding has no NUL, and controls seldom.
    if (zeros == 0 && low * 4 < start.size())
        return std::nullopt;
    struct Wide {
        const char *name;
        std::size_t unit;
        bool littleEndian;
    };
    std::optional<std::string> best;
    long bestCost = 0;
    for (const Wide &wide : {Wide{"UTF-16LE", 2, true}, Wide{"UTF-16BE", 2, false}, Wide{"UTF-32LE", 4, true},
                             Wide{"UTF-32BE", 4, false}}) {
        const Reading reading = readingOf(wideText(start, wide.unit, wide.littleEndian));
        if (reading.characters == 0 || reading.strange * 8 > reading.characters)
            continue;
        if (!best || reading.cost < bestCost) {
            best = wide.name;
            bestCost = reading.cost;
        }
    }
    return best;
}

} // namespace say
