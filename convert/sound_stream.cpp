#include "sound_stream.h"

#include "sound_string.h"
#include "utf8.h"

#include <algorithm>
#include <cstring>

namespace convert {

namespace {

// The words of the word table in UTF-8, written whole with no loop over
// their codes; the last code's size, as every last code may be taken back.
struct WordBytes {
    std::array<char, 32> bytes{};
    std::size_t size = 0;
    std::size_t lastSize = 0;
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
        for (const char32_t code : word) {
            table[row].lastSize = putUtf8(table[row].bytes.data() + table[row].size, code);
            table[row].size += table[row].lastSize;
        }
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
    // How many units each writes.
    static std::size_t put(Unit *at, char32_t c) { return putUtf8(at, c); }
    static std::size_t putWord(Unit *at, std::size_t row)
    {
        // The whole array: a copy of fixed size is a few moves.
        std::memcpy(at, wordBytes[row].bytes.data(), wordBytes[row].bytes.size());
        return wordBytes[row].size;
    }
    static std::size_t lastOfWord(std::size_t row) { return wordBytes[row].lastSize; }
};

template <> class Writer<CodeBuffer> : public Writer<std::string> {};

template <> class Writer<std::u32string> {
public:
    using Unit = char32_t;
    static std::size_t put(Unit *at, char32_t c)
    {
        *at = c;
        return 1;
    }
    static std::size_t putWord(Unit *at, std::size_t row)
    {
        const std::u32string_view word = wordTable[row].word;
        std::copy(word.begin(), word.end(), at);
        return word.size();
    }
    static std::size_t lastOfWord(std::size_t) { return 1; }
};

} // namespace

// Where a run writes its codes: a block on the stack that goes into the
// output when full, or the output itself when it can be written into.
template <typename Out> class Space {
public:
    using Unit = typename Writer<Out>::Unit;
    explicit Space(Out &out) : out_(out) {}
    Unit *start() { return block_.data(); }
    Unit *limit() { return block_.data() + block_.size() - kMostPerCharacter; }
    // Writes out what is written up to `end` but its last `kept` units,
    // which go first in the room that follows; where the next codes go.
    Unit *commit(Unit *end, std::size_t kept)
    {
        Unit *const last = end - kept;
        out_.append(block_.data(), static_cast<std::size_t>(last - block_.data()));
        std::memmove(block_.data(), last, kept * sizeof(Unit));
        return block_.data() + kept;
    }

private:
    Out &out_;
    std::array<Unit, kBlock> block_;
};

template <> class Space<CodeBuffer> {
public:
    using Unit = char;
    explicit Space(CodeBuffer &out) : out_(out), start_(out.room(kBlock)) {}
    Unit *start() { return start_; }
    Unit *limit() { return start_ + kBlock - kMostPerCharacter; }
    Unit *commit(Unit *end, std::size_t kept)
    {
        out_.grew(static_cast<std::size_t>(end - kept - start_));
        // The kept units stay where they are: past the size, moved with the rest when the room grows.
        start_ = out_.room(kBlock);
        return start_ + kept;
    }

private:
    CodeBuffer &out_;
    Unit *start_;
};

// The stream's state at work: copied out of it for a stretch of text and
// back, so that it stays in registers while codes are written through a
// pointer that could point anywhere. What the rules write goes to a block on
// the stack; the last code stays in it, where it can still be taken back.
template <typename Out> class SoundStream::Run {
public:
    using Unit = typename Writer<Out>::Unit;

    Run(const State &state, Space<Out> &space)
        : rules(state.rules), codes(state.codes), held(state.held), waiting(state.waiting),
          hasWaiting(state.hasWaiting), space_(space), limit_(space.limit()), at_(space.start())
    {
        if (state.holding) {
            heldSize_ = Writer<Out>::put(at_, held);
            at_ += heldSize_;
        }
    }
    void store(State &state) const
    {
        state.rules = rules;
        state.codes = codes;
        state.held = held;
        state.holding = heldSize_ > 0;
        state.waiting = waiting;
        state.hasWaiting = hasWaiting;
    }

    [[gnu::always_inline]] void code(char32_t c)
    {
        heldSize_ = Writer<Out>::put(at_, c);
        at_ += heldSize_;
        held = c;
        ++codes;
    }
    [[gnu::always_inline]] void word(std::size_t row)
    {
        at_ += Writer<Out>::putWord(at_, row);
        heldSize_ = Writer<Out>::lastOfWord(row);
        held = wordBytes[row].last;
        codes += wordBytes[row].codes;
    }
    [[gnu::always_inline]] void takeBack()
    {
        if (heldSize_ == 0)
            return;
        at_ -= heldSize_;
        heldSize_ = 0;
        --codes;
    }
    // The last code is final: nothing can take it back any more.
    void release() { heldSize_ = 0; }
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
    // Writes out all but the last code, which may still be taken back.
    void flush()
    {
        at_ = space_.commit(at_, heldSize_);
        limit_ = space_.limit();
    }

    rules::Rules rules;
    std::size_t codes;
    char32_t held;
    char32_t waiting;
    bool hasWaiting;

private:
    std::size_t heldSize_ = 0; // of the last code, at the end of what is written
    Space<Out> &space_;
    Unit *limit_;
    Unit *at_;
};

template <typename Out> void SoundStream::settleAll(Out &out)
{
    if (state_.markCount == 0) {
        Space<Out> space(out);
        Run<Out> run(state_, space);
        run.settle();
        run.flush();
        run.store(state_);
        return;
    }
    // The character waiting and the marks after it, brought to the form together.
    std::u32string piece;
    if (state_.hasWaiting)
        piece += state_.waiting;
    piece.append(state_.marks.data(), state_.markCount);
    state_.markCount = 0;
    state_.hasWaiting = false;
    Space<Out> space(out);
    Run<Out> run(state_, space);
    for (const char32_t c : nfc_(std::move(piece))) {
        if (run.full())
            run.flush();
        run.rules.step(joined(c), run);
    }
    run.flush();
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
    if ((state_.hasWaiting ? 1 : 0) + state_.markCount >= Nfc::kLongestPiece)
        settleAll(out);
    state_.marks[state_.markCount++] = c;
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
        const std::size_t length = utf8CharAt(whole.data(), state_.cutSize + taken, c);
        if (length == 0)
            return failed(start - state_.cutSize);
        if (length == kUtf8Cut) {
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
        if (state_.markCount == 0) {
            Space<Out> space(out);
            Run<Out> run(state_, space);
            const Nfc::Verdict *const verdicts = nfc_.verdicts();
            // Characters that stand alone, nearly all of any text, stay in here.
            while (at < end && !run.full()) {
                char32_t c = *at;
                // One byte or two (ASCII, Cyrillic), chosen without a jump:
                // which of them comes next no branch predictor can tell.
                if (end - at >= 2) {
                    const unsigned lead = at[0];
                    const unsigned next = at[1];
                    const bool two = lead - 0xC2U < 0x1EU && (next & 0xC0U) == 0x80U;
                    if (lead < 0x80 || two) {
                        c = two ? ((lead & 0x1FU) << 6 | (next & 0x3FU)) : lead;
                        at += two ? 2 : 1;
                        if (c >= 0x300 && verdicts[c] != Nfc::Verdict::standsAlone && !nfc_.standsAlone(c)) {
                            at -= 2;
                            break;
                        }
                        run.settle();
                        run.wait(c);
                        continue;
                    }
                }
                if (c < 0x80) {
                    ++at;
                } else {
                    const std::size_t length = utf8CharAt(at, static_cast<std::size_t>(end - at), c);
                    if (length == 0 || length == kUtf8Cut)
                        break;
                    if (!(c < 0x300 || (c <= 0xFFFF && verdicts[c] == Nfc::Verdict::standsAlone)) &&
                        !nfc_.standsAlone(c))
                        break;
                    at += length;
                }
                run.settle();
                run.wait(c);
            }
            const bool full = run.full();
            run.flush();
            run.store(state_);
            if (at == end || full)
                continue;
        }
        // A mark, a character after marks, a character cut, or bytes that are not UTF-8.
        char32_t c = 0;
        const std::size_t length = utf8CharAt(at, static_cast<std::size_t>(end - at), c);
        if (length == 0)
            return failed(start + static_cast<std::size_t>(at - begin));
        if (length == kUtf8Cut) {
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
    if (state_.markCount > 0)
        settleAll(out);
    Space<Out> space(out);
    Run<Out> run(state_, space);
    run.settle();
    run.release();
    run.flush();
    // A new text: only what a text starts from, not the marks' room.
    state_.rules = rules::Rules();
    state_.offset = 0;
    state_.codes = 0;
    state_.holding = false;
    state_.cutSize = 0;
    state_.hasWaiting = false;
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
std::optional<Utf8Error> SoundStream::add(std::string_view bytes, CodeBuffer &out, bool more)
{
    return addTo(bytes, out, more);
}

void SoundStream::add(std::u32string_view text, std::string &out)
{
    if (!text.empty())
        addTo(text, out);
}
void SoundStream::add(std::u32string_view text, std::u32string &out)
{
    if (!text.empty())
        addTo(text, out);
}
void SoundStream::add(std::u32string_view text, CodeBuffer &out)
{
    if (!text.empty())
        addTo(text, out);
}

template <typename Out> void SoundStream::addTo(std::u32string_view text, Out &out)
{
    const char32_t *at = text.data();
    const char32_t *const end = at + text.size();
    while (at < end) {
        if (state_.markCount == 0) {
            Space<Out> space(out);
            Run<Out> run(state_, space);
            for (; at < end && !run.full() && nfc_.standsAlone(*at); ++at) {
                run.settle();
                run.wait(*at);
            }
            const bool full = run.full();
            run.flush();
            run.store(state_);
            if (at == end || full)
                continue;
        }
        takeOne(*at++, out);
    }
}
std::optional<Utf8Error> SoundStream::finish(std::string &out) { return finishTo(out); }
std::optional<Utf8Error> SoundStream::finish(std::u32string &out) { return finishTo(out); }
std::optional<Utf8Error> SoundStream::finish(CodeBuffer &out) { return finishTo(out); }

std::size_t SoundStream::codesSoFar(std::u32string &out)
{
    settleAll(out);
    return state_.codes;
}

namespace {

// The sounds of a whole text, in UTF-8 or as code points.
template <typename Sounds>
Sounds soundsOfText(std::string_view utf8, std::optional<Utf8Error> *error)
{
    SoundStream stream;
    Sounds sounds;
    const std::optional<Utf8Error> failed = stream.add(utf8, sounds);
    (void)stream.finish(sounds);
    if (error)
        *error = failed;
    return sounds;
}

} // namespace

std::string soundsOf(std::string_view utf8, std::optional<Utf8Error> *error)
{
    return soundsOfText<std::string>(utf8, error);
}

std::u32string soundCodesOf(std::string_view utf8, std::optional<Utf8Error> *error)
{
    return soundsOfText<std::u32string>(utf8, error);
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
