/*
 * Turns typed text into sound codes, either with the field range behind each code or, more cheaply
 * for long texts, the codes alone.
 */
#include "spoken_text.h"

#include "convert/sound_stream.h"

SpokenText spokenText(const QString &typed)
{
    const std::u32string characters = typed.toStdU32String();
    convert::TracedSounds traced = convert::tracedSoundsOf(characters);

    // Where each character starts in the field, which counts a character
    // past the Basic Multilingual Plane twice.
    std::vector<qsizetype> startOf(characters.size() + 1, 0);
    // "a", U+1F600, "b" start at 0, 1 and 3; the extra last entry, 4, serves ranges that end with
    // the text.
    for (std::size_t i = 0; i < characters.size(); ++i)
        startOf[i + 1] = startOf[i] + (characters[i] > 0xFFFF ? 2 : 1);

    SpokenText spoken;
    spoken.letters.reserve(traced.sources.size());
    for (const convert::TextRange &source : traced.sources)
        spoken.letters.push_back({startOf[source.begin], startOf[source.end]});
    spoken.codes = std::move(traced.codes);
    return spoken;
}

std::u32string soundsOf(const QString &typed)
{
    // Held in a variable because the view below only points into its bytes.
    const QByteArray utf8 = typed.toUtf8();
    return convert::soundCodesOf(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}
