#include "sound_string.h"

#include "sound_rules.h"
#include "sound_tables.h"

#include <algorithm>
#include <vector>

namespace convert {

namespace {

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

template <typename Sources> class CodePointSink {
public:
    CodePointSink(std::u32string &sounds, Sources &sources) : sounds_(sounds), sources_(sources) {}

    void code(char32_t c)
    {
        sounds_ += c;
        ++written_;
    }
    void word(std::size_t row)
    {
        sounds_ += wordTable[row].word;
        written_ += wordTable[row].word.size();
    }
    void takeBack()
    {
        if (sounds_.empty())
            return;
        sounds_.pop_back();
        sources_.tookBack();
    }
    void ended(std::size_t at)
    {
        sources_.wrote(written_, at);
        written_ = 0;
    }

private:
    std::u32string &sounds_;
    Sources &sources_;
    std::size_t written_ = 0;
};

template <typename Sources> std::u32string convertText(std::u32string_view text, Sources &&sources)
{
    std::u32string sounds;
    sounds.reserve(text.size() + text.size() / 4);
    CodePointSink<Sources> sink(sounds, sources);
    rules::Rules rules;
    for (std::size_t i = 0; i < text.size(); ++i) {
        rules.step(text[i], sink);
        sink.ended(i);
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
