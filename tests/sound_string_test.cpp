#include "code_sources_check.h"
#include "convert/sound_stream.h"
#include "convert/sound_string.h"
#include "convert/sound_tables.h"
#include "convert/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string soundsOf(const std::string &text)
{
    return convert::encodeUtf8(convert::toSoundString(convert::decodeUtf8(text)));
}

struct Case {
    const char *text;
    const char *sounds;
};

void PrintTo(const Case &c, std::ostream *out) { *out << '"' << c.text << '"'; }

class SoundStringTest : public ::testing::TestWithParam<Case> {};

TEST_P(SoundStringTest, ConvertsTextToSoundCodes)
{
    EXPECT_EQ(soundsOf(GetParam().text), GetParam().sounds) << "text: \"" << GetParam().text << '"';
}

// Latin letters in the expected strings are the codes of soft consonants.
const Case cases[] = {
    {"", ""},
    // Hard consonants stay, soft ones take their Latin code.
    {"мама", "мама"},
    {"пять", "pаt"},
    {"няня", "nаnа"},
    {"мяч", "mач"},
    {"ель", "еl"},
    {"тень.", "теn-"},
    // The hard sign keeps the consonant; a sign after a letter outside the table is "й".
    {"рожь", "рожй"},
    {"бью", "bйу"},
    {"льёт", "lйот"},
    {"объём", "обйом"},
    {"семья", "сеmйа"},
    {"вьюга", "vйуга"},
    {"шья", "шййа"},
    {"ъя", "ййа"},
    // After a sign "е" and "и" are spoken with "й" too.
    {"съел", "сйел"},
    {"подъезд", "подйезд"},
    {"пьеса", "pйеса"},
    {"воробьи", "вороbйи"},
    {"ье", "ййе"},
    {"ьее", "ййе"},
    {"ъи", "ййи"},
    {"СЪЕЛ", "сйЕЛ"},
    // The "и" that "&" is spoken as is no letter of the text.
    {"ь&", "йи"},
    // Other vowels after a sign are as they are.
    {"ьо", "йо"},
    {"ъа", "йа"},
    // First character: nothing before it, so no consonant to soften.
    {"ю", "йу"},
    {"я", "йа"},
    {"ё", "йо"},
    {"ъ", "й"},
    {"ь", "й"},
    // Digits and symbols are words, and never collapse.
    {"1+1=2", "одинпlусодинравнодва"},
    {"10%", "одинноlпроцент"},
    {"№5", "номерpаt"},
    {"1 1", "один-один"},
    {"11", "одинодин"},
    {"3*4/5", "триумножиtчетыреdеlиtpаt"},
    {"$@#|", "доларсобакарешеткапалочка"},
    {"6789", "шесtsеmвоsеmdеvаt"},
    {"x<y>z", "xмеnшеyбоlшэz"},
    {"a&b", "aиb"},
    // The repeat rule sees the word of "&" against the raw character before it.
    {"и&", "и"},
    {"&&", "ии"},
    // Pauses: spaces and punctuation fold into one "-".
    {"  два  пробела ", "-два-пробела-"},
    {"...", "-"},
    {"--", "-"},
    {"a, b", "a-b"},
    {" ", "-"},
    {"Привет, мир!", "Привет-мир-"},
    {"?!;:", "-"},
    {",а", "-а"},
    {"а -б", "а-б"},
    {"-я", "-йа"},
    // A doubled letter is heard once.
    {"Анна", "Ана"},
    {"ааа", "а"},
    {"tt", "t"},
    // A softening letter after a dropped repeat takes back the copy that was kept.
    {"нню", "nу"},
    {"ннь", "n"},
    {"сссь", "s"},
    {"ььь", "й"},
    {"нъъ", "н"},
    // The repeat rule tells upper from lower case.
    {"Аа", "Аа"},
    {"аА", "аА"},
    {"Нн", "Нн"},
    // A capital softens and is softened as its small letter, and gives its codes.
    {"Ня", "nа"},
    {"нЯ", "nа"},
    {"НЬ", "n"},
    {"Няня", "nаnа"},
    {"НЯНЯ", "nаnа"},
    {"ТЁТЯ", "tоtа"},
    {"Лёша", "lоша"},
    {"Люба", "lуба"},
    {"ОБЪЁМ", "ОбйоМ"},
    {"Я", "йа"},
    {"Ёж", "йож"},
    {"Ъ", "й"},
    {"ЖЬ", "Жй"},
    {"ННЯ", "nа"},
    // The repeat rule still tells a capital from its small letter.
    {"ьЬ", "йй"},
    // Anything else is its own code.
    {"Hello", "Helo"},
    {"ґ😀😀ʼ", "ґ😀ʼ"},
    {"съешь же ещё этих мягких французских булок", "сйешй-же-ещйо-этих-mагких-французских-булок"},
    {"Съешь же ещё", "сйешй-же-ещйо"},
};

// Every case of the rules again, for where its codes came from.
TEST_P(SoundStringTest, EveryCodeComesFromTheLettersThatMadeIt)
{
    const std::u32string text = convert::decodeUtf8(GetParam().text);
    EXPECT_EQ(codeSourcesFault(text, convert::toTracedSoundString(text)), "") << "text: \"" << GetParam().text << '"';
}

// The one way from text to sounds follows the same rules, whole, in pieces
// cut at every byte, and in the window's traced form.
TEST_P(SoundStringTest, TheOneWayGivesTheSameCodes)
{
    const std::string text = GetParam().text;
    EXPECT_EQ(convert::soundsOf(text), GetParam().sounds) << "text: \"" << text << '"';
    convert::SoundStream stream;
    std::string sounds;
    for (const char byte : text)
        ASSERT_FALSE(stream.add(std::string_view(&byte, 1), sounds, true));
    ASSERT_FALSE(stream.finish(sounds));
    EXPECT_EQ(sounds, GetParam().sounds) << "byte by byte: \"" << text << '"';
    EXPECT_EQ(convert::encodeUtf8(convert::tracedSoundsOf(convert::decodeUtf8(text)).codes), GetParam().sounds)
        << "traced: \"" << text << '"';
}

INSTANTIATE_TEST_SUITE_P(Rules, SoundStringTest, ::testing::ValuesIn(cases));

std::string capital(const std::string &small)
{
    std::u32string text = convert::decodeUtf8(small);
    for (char32_t &c : text)
        c = c == U'ё' ? U'Ё' : c - (U'а' - U'А');
    return convert::encodeUtf8(text);
}

// Each hard consonant and its soft code, as the rules pair them, before each
// of the five letters that soften or harden it.
TEST(SoundString, EveryConsonantMeetsEverySofteningLetter)
{
    const std::pair<const char *, const char *> pairs[] = {
        {"к", "k"}, {"н", "n"}, {"г", "g"}, {"з", "z"}, {"ф", "f"}, {"в", "v"}, {"п", "p"},
        {"р", "r"}, {"л", "l"}, {"д", "d"}, {"с", "s"}, {"м", "m"}, {"т", "t"}, {"б", "b"},
    };
    for (const auto &[hard, soft] : pairs) {
        const std::string h = hard;
        const std::string s = soft;
        const Case cases[] = {
            {"я", "а"}, {"ё", "о"}, {"ю", "у"}, {"ь", ""},
        };
        for (const Case &c : cases) {
            // Capitals on either side give the small letters' codes.
            for (const std::string &text : {h + c.text, capital(h) + c.text, h + capital(c.text),
                                            capital(h) + capital(c.text)})
                EXPECT_EQ(soundsOf(text), s + c.sounds) << text;
        }
        for (const std::string &text : {h + "ъ", capital(h) + "ъ", h + "Ъ", capital(h) + "Ъ"})
            EXPECT_EQ(soundsOf(text), h) << text;
        // After a vowel the consonant is taken back from where it stands.
        EXPECT_EQ(soundsOf("о" + h + "ё"), "о" + s + "о") << "о" + h + "ё";
    }
}

// The word table is searched through shortcuts built from it: a row they
// missed (a new symbol past ASCII, say) would be read as its own code.
TEST(SoundString, EveryRowOfTheWordTableIsReached)
{
    std::u32string seen;
    for (const convert::SpokenWord &row : convert::wordTable) {
        if (seen.find(row.character) != std::u32string::npos)
            continue; // the first row of a character is the one that counts
        seen += row.character;
        EXPECT_EQ(convert::toSoundString(std::u32string(1, row.character)), row.word)
            << convert::encodeUtf8(std::u32string(1, row.character));
    }
}

// The characters each group of codes came from, then the codes:
// "ня:nа|ня:nа" for "няня".
std::string tracedOf(const std::string &text)
{
    const std::u32string characters = convert::decodeUtf8(text);
    const convert::TracedSoundString traced = convert::toTracedSoundString(characters);
    std::u32string shown;
    for (std::size_t i = 0; i < traced.codes.size(); ++i) {
        const convert::TextRange range = traced.sources[i];
        if (i == 0 || !(range == traced.sources[i - 1])) {
            if (i > 0)
                shown += U'|';
            shown += characters.substr(range.begin, range.end - range.begin);
            shown += U':';
        }
        shown += traced.codes[i];
    }
    return convert::encodeUtf8(shown);
}

class CodeSourcesTest : public ::testing::TestWithParam<Case> {};

TEST_P(CodeSourcesTest, EachCodeComesFromItsLetters)
{
    EXPECT_EQ(tracedOf(GetParam().text), GetParam().sounds) << "text: \"" << GetParam().text << '"';
}

// "text", "letters:codes|letters:codes...".
const Case sourceCases[] = {
    {"", ""},
    {"мама", "м:м|а:а|м:м|а:а"},
    // A soft consonant and its vowel both come from the pair.
    {"няня", "ня:nа|ня:nа"},
    {"пять", "пя:pа|ть:t"},
    {"съел", "съ:с|е:йе|л:л"},
    {"пьеса", "пь:p|е:йе|с:с|а:а"},
    // The letter taken back is the copy that was kept: the whole run is the source.
    {"нню", "нню:nу"},
    {"ннь", "ннь:n"},
    {"сссь", "сссь:s"},
    // Without a consonant before it, the letter alone.
    {"ъя", "ъ:й|я:йа"},
    {"шья", "ш:ш|ь:й|я:йа"},
    {"Ня", "Ня:nа"},
    {"НЯНЯ", "НЯ:nа|НЯ:nа"},
    // A repeat is heard in the codes before it.
    {"Анна", "А:А|нн:н|а:а"},
    {"ааа", "ааа:а"},
    {"и&", "и&:и"},
    {"няя", "няя:nа"},
    // Every code of a word comes from its character, and words never collapse.
    {"12", "1:один|2:два"},
    {"&&", "&:и|&:и"},
    {"№5", "№:номер|5:pаt"},
    // A pause comes from every separator it stands for.
    {"Привет, мир!", "П:П|р:р|и:и|в:в|е:е|т:т|, :-|м:м|и:и|р:р|!:-"},
    {"  два  пробела ", "  :-|д:д|в:в|а:а|  :-|п:п|р:р|о:о|б:б|е:е|л:л|а:а| :-"},
    {"...", "...:-"},
    {"а -б", "а:а| -:-|б:б"},
    {"ґ😀😀ʼ", "ґ:ґ|😀😀:😀|ʼ:ʼ"},
};

INSTANTIATE_TEST_SUITE_P(Rules, CodeSourcesTest, ::testing::ValuesIn(sourceCases));

TEST(SoundString, NonEmptyTextNeverGivesEmptySounds)
{
    for (const char *text : {"ь", "ъ", "-", "&", ".", "я", "ё"})
        EXPECT_FALSE(soundsOf(text).empty()) << text;
}

TEST(SoundString, MegabyteOfTextConvertsWhole)
{
    std::u32string text;
    std::u32string expected;
    while (text.size() < 1'000'000) {
        text += U"няня 12. ";
        expected += U"nаnа-одиндва-";
    }
    EXPECT_EQ(convert::toSoundString(text), expected);
    EXPECT_EQ(codeSourcesFault(text, convert::toTracedSoundString(text), 10), "");
}

} // namespace
