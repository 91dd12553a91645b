#include "sound_stream.h"

#include "sound_string.h"

#include <cstring>

namespace convert {

namespace {

// The words of the word table in UTF-8 but for their last code, which is
// held back as every last code is: written whole, with no loop over codes.
struct WordBytes {
    std::array<char, 32> bytes{};
    std::size_t size = 0;
    char32_t last = 0;
    std::size_t codes = 0;
};

constexpr std::size_t putUtf8(char *out, char32_t c)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

constexpr auto wordBytes = [] {
    std::array<WordBytes, wordTable.size()> table{};
    for (std::size_t row = 0; row < wordTable.size(); ++row) {
        const std::u32string_view word = wordTable[row].word;
        for (std::size_t i = 0; i + 1 < word.size(); ++i)
            table[row].size += putUtf8(table[row].bytes.data() + table[row].size, word[i]);
        table[row].last = word.back();
        table[row].codes = word.size();
    }
    return table;
}();

// Line breaks are heard as the spaces that join the lines.
constexpr char32_t joined(char32_t c) { return c == U'\n' || c == U'\r' ? U' ' : c; }

// Codes go through a buffer on the stack into the output, a block at a time.
constexpr std::size_t kBlock = 4096;
// The most one character can write: the longest word and the code held before it.
constexpr std::size_t kMostPerCharacter = 64;

template <typename Out> class Writer;

template <> class Writer<std::string> {
public:
    using Unit = char;
    static void put(Unit *&at, char32_t c) { at += putUtf8(at, c); }
    static void putWord(Unit *&at, std::size_t row)
    {
        // The whole array: a copy of fixed size is a few moves.
        std::memcpy(at, wordBytes[row].bytes.data(), wordBytes[row].bytes.size());
        at += wordBytes[row].size;
    }
};

template <> class Writer<std::u32string> {
public:
    using Unit = char32_t;
    static void put(Unit *&at, char32_t c) { *at++ = c; }
    static void putWord(Unit *&at, std::size_t row)
    {
        const std::u32string_view word = wordTable[row].word;
        for (std::size_t i = 0; i + 1 < word.size(); ++i)
            *at++ = word[i];
    }
};

} // namespace

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character at `at`, of `size` bytes at most: its length, 0 when the
// bytes are not UTF-8, and kCut when they are its valid start.
constexpr std::size_t kCut = static_cast<std::size_t>(-1);
[[gnu::always_inline]] inline std::size_t decodeOne(const unsigned char *at, std::size_t size, char32_t &c)
{
    const unsigned char lead = at[0];
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    // Cyrillic, and every other character of two bytes, first.
    if ((lead & 0xE0) == 0xC0 && size >= 2 && isContinuation(at[1])) {
        c = static_cast<char32_t>((lead & 0x1F) << 6 | (at[1] & 0x3F));
        return c >= 0x80 ? 2 : 0;
    }
    std::size_t length = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    const std::size_t present = std::min(length, size);
    for (std::size_t k = 1; k < present; ++k) {
        if (!isContinuation(at[k]))
            return 0;
        c = (c << 6) | (at[k] & 0x3F);
    }
    if (present < length)
        return kCut;
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

// The stream's state at work: copied out of it for a stretch of text and
// back, so that it stays in registers while codes are written through a
// pointer that could point anywhere. What the rules write goes to a block on
// the stack, the last code held back.
template <typename Out> class SoundStream::Run {
public:
    using Unit = typename Writer<Out>::Unit;

    Run(const State &state, Unit *block, std::size_t size)
        : rules(state.rules), codes(state.codes), held(state.held), holding(state.holding),
          waiting(state.waiting), hasWaiting(state.hasWaiting), block_(block), limit_(block + size - kMostPerCharacter),
          at_(block)
    {
    }
    void store(State &state) const
    {
        state.rules = rules;
        state.codes = codes;
        state.held = held;
        state.holding = holding;
        state.waiting = waiting;
        state.hasWaiting = hasWaiting;
    }

    [[gnu::always_inline]] void code(char32_t c)
    {
        release();
        held = c;
        holding = true;
        ++codes;
    }
    [[gnu::always_inline]] void word(std::size_t row)
    {
        release();
        Writer<Out>::putWord(at_, row);
        held = wordBytes[row].last;
        holding = true;
        codes += wordBytes[row].codes;
    }
    [[gnu::always_inline]] void takeBack()
    {
        if (holding)
            --codes;
        holding = false;
    }
    // The held code is final: nothing can take it back any more.
    [[gnu::always_inline]] void release()
    {
        if (holding)
            Writer<Out>::put(at_, held);
        holding = false;
    }
    // The character waiting is final: the one after it stands alone.
    [[gnu::always_inline]] void settle()
    {
        if (hasWaiting)
            rules.step(joined(waiting), *this);
        hasWaiting = false;
    }
    [[gnu::always_inline]] void wait(char32_t c)
    {
        waiting = c;
        hasWaiting = true;
    }
    [[gnu::always_inline]] bool full() const { return at_ > limit_; }
    void flush(Out &out)
    {
        out.append(block_, static_cast<std::size_t>(at_ - block_));
        at_ = block_;
    }

    rules::Rules rules;
    std::size_t codes;
    char32_t held;
    bool holding;
    char32_t waiting;
    bool hasWaiting;

private:
    Unit *block_;
    Unit *limit_;
    Unit *at_;
};

template <typename Out> void SoundStream::settleAll(Out &out)
{
    std::array<typename Writer<Out>::Unit, kBlock> block;
    std::u32string piece;
    if (!state_.marks.empty()) {
        // The character waiting and the marks after it, brought to the form together.
        if (state_.hasWaiting)
            piece += state_.waiting;
        piece += state_.marks;
        state_.marks.clear();
        state_.hasWaiting = false;
    }
    Run<Out> run(state_, block.data(), block.size());
    run.settle();
    for (const char32_t c : piece.empty() ? piece : nfc_(std::move(piece))) {
        if (run.full())
            run.flush(out);
        run.rules.step(joined(c), run);
    }
    run.flush(out);
    run.store(state_);
}

template <typename Out> void SoundStream::takeOne(char32_t c, Out &out)
{
    if (nfc_.standsAlone(c)) {
        settleAll(out);
        state_.waiting = c;
        state_.hasWaiting = true;
        return;
    }
    // A mark that may join the character before it waits with it.
    if ((state_.hasWaiting ? 1 : 0) + state_.marks.size() >= Nfc::kLongestPiece)
        settleAll(out);
    state_.marks += c;
}

template <typename Out> std::optional<Utf8Error> SoundStream::addTo(std::string_view bytes, Out &out, bool more)
{
    const auto *const begin = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *at = begin;
    const unsigned char *const end = at + bytes.size();
    const std::size_t start = state_.offset;
    state_.offset += bytes.size();
    const auto failed = [&](std::size_t offset) {
        state_.offset = offset;
        state_.cutSize = 0;
        return Utf8Error{offset};
    };

    // A character that the last piece cut.
    if (state_.cutSize > 0) {
        std::array<unsigned char, 4> whole{};
        std::memcpy(whole.data(), state_.cut.data(), state_.cutSize);
        const std::size_t taken = std::min<std::size_t>(4 - state_.cutSize, bytes.size());
        std::memcpy(whole.data() + state_.cutSize, at, taken);
        char32_t c = 0;
        const std::size_t length = decodeOne(whole.data(), state_.cutSize + taken, c);
        if (length == 0)
            return failed(start - state_.cutSize);
        if (length == kCut) {
            if (!more)
                return failed(start - state_.cutSize);
            std::memcpy(state_.cut.data() + state_.cutSize, at, taken);
            state_.cutSize += taken;
            return std::nullopt;
        }
        at += length - state_.cutSize;
        state_.cutSize = 0;
        takeOne(c, out);
    }

    while (at < end) {
        if (state_.marks.empty()) {
            std::array<typename Writer<Out>::Unit, kBlock> block;
            Run<Out> run(state_, block.data(), block.size());
            // Characters that stand alone, nearly all of any text, stay in here.
            while (at < end && !run.full()) {
                char32_t c = *at;
                if (c < 0x80) {
                    ++at;
                } else {
                    const std::size_t length = decodeOne(at, static_cast<std::size_t>(end - at), c);
                    if (length == 0 || length == kCut || !nfc_.standsAlone(c))
                        break;
                    at += length;
                }
                run.settle();
                run.wait(c);
            }
            const bool full = run.full();
            run.flush(out);
            run.store(state_);
            if (at == end || full)
                continue;
        }
        // A mark, a character after marks, a character cut, or bytes that are not UTF-8.
        char32_t c = 0;
        const std::size_t length = decodeOne(at, static_cast<std::size_t>(end - at), c);
        if (length == 0)
            return failed(start + static_cast<std::size_t>(at - begin));
        if (length == kCut) {
            if (!more)
                return failed(start + static_cast<std::size_t>(at - begin));
            state_.cutSize = static_cast<std::size_t>(end - at);
            std::memcpy(state_.cut.data(), at, state_.cutSize);
            break;
        }
        at += length;
        takeOne(c, out);
    }
    return std::nullopt;
}

template <typename Out> std::optional<Utf8Error> SoundStream::finishTo(Out &out)
{
    std::optional<Utf8Error> error;
    if (state_.cutSize > 0)
        error = Utf8Error{state_.offset - state_.cutSize};
    settleAll(out);
    std::array<typename Writer<Out>::Unit, kMostPerCharacter * 2> block;
    Run<Out> run(state_, block.data(), block.size());
    run.release();
    run.flush(out);
    state_ = State();
    return error;
}

std::optional<Utf8Error> SoundStream::add(std::string_view bytes, std::string &out, bool more)
{
    return addTo(bytes, out, more);
}
std::optional<Utf8Error> SoundStream::add(std::string_view bytes, std::u32string &out, bool more)
{
    return addTo(bytes, out, more);
}

void SoundStream::add(std::u32string_view text, std::string &out) { addTo(text, out); }
void SoundStream::add(std::u32string_view text, std::u32string &out) { addTo(text, out); }

template <typename Out> void SoundStream::addTo(std::u32string_view text, Out &out)
{
    const char32_t *at = text.data();
    const char32_t *const end = at + text.size();
    while (at < end) {
        if (state_.marks.empty()) {
            std::array<typename Writer<Out>::Unit, kBlock> block;
            Run<Out> run(state_, block.data(), block.size());
            for (; at < end && !run.full() && nfc_.standsAlone(*at); ++at) {
                run.settle();
                run.wait(*at);
            }
            const bool full = run.full();
            run.flush(out);
            run.store(state_);
            if (at == end || full)
                continue;
        }
        takeOne(*at++, out);
    }
}
std::optional<Utf8Error> SoundStream::finish(std::string &out) { return finishTo(out); }
std::optional<Utf8Error> SoundStream::finish(std::u32string &out) { return finishTo(out); }

std::size_t SoundStream::codesSoFar(std::u32string &out)
{
    settleAll(out);
    return state_.codes;
}

std::string soundsOf(std::string_view utf8, std::optional<Utf8Error> *error)
{
    SoundStream stream;
    std::string sounds;
    const std::optional<Utf8Error> failed = stream.add(utf8, sounds);
    (void)stream.finish(sounds);
    if (error)
        *error = failed;
    return sounds;
}

std::u32string soundCodesOf(std::string_view utf8, std::optional<Utf8Error> *error)
{
    SoundStream stream;
    std::u32string sounds;
    const std::optional<Utf8Error> failed = stream.add(utf8, sounds);
    (void)stream.finish(sounds);
    if (error)
        *error = failed;
    return sounds;
}

std::u32string soundCodesOf(std::u32string_view text)
{
    SoundStream stream;
    std::u32string sounds;
    stream.add(text, sounds);
    (void)stream.finish(sounds);
    return sounds;
}

TracedSounds tracedSoundsOf(std::u32string_view text)
{
    Nfc::Traced normal = Nfc().traced(text);
    for (char32_t &c : normal.text)
        c = joined(c);
    TracedSoundString traced = toTracedSoundString(normal.text);
    TracedSounds sounds;
    sounds.sources.reserve(traced.sources.size());
    for (const TextRange &source : traced.sources)
        sounds.sources.push_back({normal.origins[source.begin].begin, normal.origins[source.end - 1].end});
    sounds.codes = std::move(traced.codes);
    return sounds;
}

} // namespace convert
