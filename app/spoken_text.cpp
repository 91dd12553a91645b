/*
 * Traces each code back in three steps: to a range of normalized characters, from there to the
 * typed characters, and from those to positions in the field.
 */
#include "spoken_text.h"

#include "convert/nfc.h"
#include "convert/sound_string.h"

SpokenText spokenText(const QString &typed)
{
    const std::u32string characters = typed.toStdU32String();
    const convert::Nfc::Traced normal = convert::Nfc().traced(characters);
    convert::TracedSoundString traced = convert::toTracedSoundString(normal.text);

    // Where each character starts in the field, which counts a character
    // past the Basic Multilingual Plane twice.
    std::vector<qsizetype> startOf(characters.size() + 1, 0);
    // For three characters of which the second lies past U+FFFF, startOf becomes 0, 1, 3, 4; the
    // extra entry is the end of the text.
    for (std::size_t i = 0; i < characters.size(); ++i)
        startOf[i + 1] = startOf[i] + (characters[i] > 0xFFFF ? 2 : 1);

    SpokenText spoken;
    spoken.letters.reserve(traced.sources.size());
    for (const convert::TextRange &source : traced.sources) {
        const std::size_t from = normal.origins[source.begin].begin;
        // The end is exclusive, so the last character is at end - 1; an empty range would break
        // this.
        const std::size_t to = normal.origins[source.end - 1].end;
        spoken.letters.push_back({startOf[from], startOf[to]});
    }
    spoken.codes = std::move(traced.codes);
    return spoken;
}
