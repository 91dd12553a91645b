// The parts of sd_slogofon under its protocol: the rate, pitch and volume as
// the schedule takes them, where index marks fall in a sound string, what
// each kind of message says, the voices it finds and its configuration, and
// the events of a message's run.

#include "decomposed_texts.h"
#include "fake_playback.h"
#include "heap_peak.h"
#include "temp_folder.h"

#include "speechd/message_run.h"
#include "speechd/moment_clock.h"
#include "speechd/module_config.h"
#include "speechd/speech_pace.h"
#include "speechd/utterance_plan.h"

#include "convert/latin_words.h"
#include "convert/nfc.h"
#include "convert/sound_string.h"
#include "convert/utf8.h"
#include "messages/speech_names.h"

#include <gtest/gtest.h>

#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

using namespace speechd;
using std::chrono::milliseconds;

TEST(SpeechPaceTest, RateHalvesOrDoublesTheIntervalEveryHundredSteps)
{
    // The interval is 300 ms times 2^(-rate/100): rate 50 gives 300 / 1.414 = 212.1, taken as 212,
    // and rate 20 gives 300 / 1.149 = 261. Rates outside -100..100 count as the nearer end, so 150
    // gives 150 ms and -1000 gives 600 ms.
    const std::pair<int, int> cases[] = {{0, 300},  {100, 150}, {-100, 600}, {50, 212},
                                         {-50, 424}, {20, 261}, {150, 150},  {-1000, 600}};
    for (const auto &[rate, ms] : cases)
        EXPECT_EQ(codeInterval(rate), milliseconds(ms)) << rate;
    // Stops at 99 because each turn also looks at rate + 1. The steps are smallest at the fast
    // end, 151.04 ms against 150 ms, so rounding coarser than a millisecond would make two
    // neighbours equal and fail here.
    for (int rate = -100; rate < 100; ++rate)
        EXPECT_GT(codeInterval(rate), codeInterval(rate + 1)) << "faster at every step: " << rate;
}

TEST(SpeechPaceTest, VolumeIsNeverLouderThanRecorded)
{
    // The gain is (volume + 100) / 200, held to 0..1: volume 50 gives 150 / 200 = 0.75, and 300 is
    // held at 1.0.
    const std::pair<int, float> cases[] = {{100, 1.0F}, {0, 0.5F}, {-100, 0.0F}, {50, 0.75F}, {300, 1.0F}};
    for (const auto &[volume, gain] : cases)
        EXPECT_FLOAT_EQ(volumeGain(volume), gain) << volume;
}

TEST(SpeechPaceTest, PitchIsAFifthUpOrDownAtTheEnds)
{
    // The factor is 1.5^(pitch/100), so half way up is the square root of 1.5, about 1.225, and
    // not 1.25 as a straight line would give. Beyond ±100 the end values stay.
    const std::pair<int, double> cases[] = {{0, 1.0},           {100, 1.5},  {-100, 1 / 1.5},
                                            {50, std::sqrt(1.5)}, {300, 1.5}, {-300, 1 / 1.5}};
    for (const auto &[pitch, factor] : cases)
        EXPECT_NEAR(pitchFactor(pitch), factor, 1e-9) << pitch;
    // The table checks a few points only; this catches a flat or falling stretch between them.
    for (int pitch = -100; pitch < 100; ++pitch)
        EXPECT_LT(pitchFactor(pitch), pitchFactor(pitch + 1)) << "higher at every step: " << pitch;
}

Utterance utteranceOf(Utterance::Kind kind, const std::string &text)
{
    // Fields of Utterance that are not set here keep their defaults.
    Utterance utterance;
    utterance.kind = kind;
    utterance.text = text;
    return utterance;
}

// Goes straight to textPlanOf without the SSML reader, so '&' and '<' in `text` stand for
// themselves and there are no marks until a test adds them.
SsmlText plainText(const std::string &text) { return SsmlText{text, {}}; }

// The sound string a message of `kind` plays (none for an icon that has its file).
std::u32string soundsOf(Utterance::Kind kind, const std::string &text, const std::filesystem::path &icons = {})
{
    const auto plan = planOf(utteranceOf(kind, text), icons);
    // get_if gives null when the plan is an IconFile, so a test that expected words fails on the
    // comparison instead of on an exception from std::get.
    const auto *sounds = std::get_if<MessagePlan>(&plan);
    return sounds ? sounds->sounds : U"(an icon)";
}

// The expected side of most plan tests. It does not turn Latin words into Russian ones, so the
// words passed here must already be in Russian letters, spelt as they should be heard.
std::u32string codesOf(const char *russian) { return convert::toSoundString(convert::decodeUtf8(russian)); }

TEST(UtterancePlanTest, SaysACharacterByItsRussianName)
{
    // A capital shares the name of its small letter, and "e" followed by U+0301 shares that of the
    // composed letter. A string that is a key name, such as "space", is accepted as a character
    // too.
    const std::pair<const char *, const char *> cases[] = {
        {"ь", "мягкий знак"}, {"ъ", "твёрдый знак"}, {"й", "и краткое"}, {"б", "бэ"},
        {"Б", "бэ"},          {"space", "пробел"},  {".", "точка"},      {",", "запятая"},
        {"a", "эй"},          {"B", "би"},          {"w", "дабл ю"},     {"5", "пять"},
        {"\\", "обратная косая черта"},            {"\"", "кавычка"}, {"«", "открывающая ёлочка"},
        {"é", "и с акутом"},  {"e\u0301", "и с акутом"},               {"Ё", "ё"},
        {"ї", "йи"},          {"№", "номер"},      {"\u00a0", "неразрывный пробел"},
        // No name: as text.
        {"☃", "☃"},           {"ab", "аб"},
    };
    for (const auto &[character, name] : cases)
        EXPECT_EQ(soundsOf(Utterance::Kind::character, character), codesOf(name)) << character;

    // What a user checking «подъезд» against «подьезд» must hear apart.
    const std::u32string signs[] = {soundsOf(Utterance::Kind::character, "ь"),
                                    soundsOf(Utterance::Kind::character, "ъ"),
                                    soundsOf(Utterance::Kind::character, "й")};
    // The table above would still pass if two of these names came out as the same codes, because
    // both of its sides go through the same conversion. Hence the results are compared with one
    // another as well.
    EXPECT_NE(signs[0], signs[1]);
    EXPECT_NE(signs[0], signs[2]);
    EXPECT_NE(signs[1], signs[2]);
}

TEST(UtterancePlanTest, NamesEveryLetterAndSymbolThatHasARecording)
{
    // Gathered rather than failed one by one, so that a single message can give the number of gaps
    // and the first of them.
    std::vector<std::string> unnamed;
    int letters = 0;
    for (const auto &entry : std::filesystem::directory_iterator(SLOGOFON_SOUNDS_DIR)) {
        std::string file = entry.path().filename().string();
        if (!file.ends_with(".wav"))
            continue;
        // Cuts off ".wav". What is left is either the code's own characters or "U+" and a
        // hexadecimal code point: "U+0451" is read as 0x451, which is "ё".
        file.resize(file.size() - 4);
        const std::u32string code = file.starts_with("U+") ? std::u32string(1, static_cast<char32_t>(std::stoul(file.substr(2), nullptr, 16)))
                                                           : convert::decodeUtf8(file);
        // Recordings whose name is longer than one character are no single letter or symbol, so
        // they need no row in the table of names.
        if (code.size() != 1)
            continue;
        const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(code.front()));
        // Relies on the order of utf8proc's categories: LU to LO are the letters, ND to SO the
        // numbers, punctuation and symbols. Combining marks lie between the two ranges and are
        // left out, as are control characters; of the separators only the spaces count.
        const bool shown = (category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO) ||
                           (category >= UTF8PROC_CATEGORY_ND && category <= UTF8PROC_CATEGORY_SO) ||
                           category == UTF8PROC_CATEGORY_ZS;
        if (!shown)
            continue;
        // After the test for `shown`, a category up to LO can only be a letter, because the
        // unassigned category below LU has been skipped already.
        letters += category <= UTF8PROC_CATEGORY_LO ? 1 : 0;
        const bool named = std::ranges::any_of(messages::speech::characterNames,
                                               [&](const auto &row) { return row.character == code.front(); });
        if (!named)
            unnamed.push_back(file);
    }
    // More than the 33 Russian and 26 Latin letters must turn up. Otherwise an empty folder would
    // leave `unnamed` empty and the next check would pass without having looked at anything.
    EXPECT_GT(letters, 33 + 26) << "the folder was read";
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " without a name, the first " << unnamed.front();
    for (const messages::speech::CharacterName &row : messages::speech::characterNames) {
        // The other direction: a row whose name converts to no codes would leave its character
        // silent.
        EXPECT_FALSE(convert::toSoundString(convert::decodeUtf8(row.name.source)).empty()) << row.name.source;
        // Characters without case are their own small form, so rows for digits and signs pass as
        // they are. A row keyed by a capital fails here.
        EXPECT_EQ(utf8proc_tolower(static_cast<utf8proc_int32_t>(row.character)), static_cast<utf8proc_int32_t>(row.character))
            << row.name.source << ": a row for the small letter serves its capital";
    }
}

TEST(UtterancePlanTest, SaysAKeyByItsRussianWordsAndACombinationByItsParts)
{
    // Parts are divided at '_', while a hyphen belongs to the key's name: "shift_kp-enter" is
    // "shift" and "kp-enter". A lone "_" is the key itself, not a divider between two empty parts.
    // The case of a letter does not change what is said.
    const std::pair<const char *, const char *> cases[] = {
        {"shift_a", "шифт эй"},
        {"shift_A", "шифт эй"},
        {"control_x", "контрол экс"},
        {"enter", "ввод"},
        {"space", "пробел"},
        {"up", "стрелка вверх"},
        {"control_alt_delete", "контрол альт делит"},
        {"shift_kp-enter", "шифт цифровой ввод"},
        {"f12", "эф двенадцать"},
        {"$", "доллар"},
        {"ú", "ю с акутом"},
        {"я", "я"},
        {"underscore", "подчёркивание"},
        {"_", "подчёркивание"},
        // Not on SSIP's list: as text.
        {"volume-up", "волюм-уп"},
    };
    for (const auto &[key, words] : cases)
        EXPECT_EQ(soundsOf(Utterance::Kind::key, key), codesOf(words)) << key;

    // SSIP's list of key names.
    std::vector<std::string> ssip = {"space", "underscore", "double-quote", "alt", "control", "hyper", "meta",
                                     "shift", "super", "backspace", "break", "delete", "down", "end", "enter",
                                     "escape", "home", "insert", "kp-*", "kp-+", "kp--", "kp-.", "kp-/",
                                     "kp-enter", "left", "menu", "next", "num-lock", "pause", "print", "prior",
                                     "return", "right", "scroll-lock", "tab", "up", "window"};
    for (int i = 1; i <= 24; ++i)
        ssip.push_back("f" + std::to_string(i));
    for (int i = 0; i <= 9; ++i)
        ssip.push_back("kp-" + std::to_string(i));
    for (const std::string &key : ssip) {
        // Looked up in the table and not by its sounds: a key that had no row would be spoken as
        // text, and the sounds alone would not show that the row is absent.
        const bool named = std::ranges::any_of(messages::speech::keyNames,
                                               [&](const auto &row) { return key == row.key; });
        EXPECT_TRUE(named) << key;
    }
    // A keypad digit has to be told apart by ear from the same digit in the main row.
    EXPECT_NE(soundsOf(Utterance::Kind::key, "kp-1"), soundsOf(Utterance::Kind::key, "1"));
}

TEST(UtterancePlanTest, HandsAnIconWithAFileToTheServerAndSaysTheOthers)
{
    const TempFolder icons;
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // plan is made. Four bytes are no playable sound; the plan goes by the file being there, not
    // by its contents.
    std::ofstream(icons.path() / "message-sent") << "RIFF";
    // A folder bearing an icon's name must not be handed over as a sound file; below, its name is
    // spoken.
    std::filesystem::create_directories(icons.path() / "a-folder");
    const auto plan = planOf(utteranceOf(Utterance::Kind::icon, "message-sent"), icons.path());
    // Fatal on failure, because the std::get calls that follow would throw on the other
    // alternative.
    ASSERT_TRUE(std::holds_alternative<IconFile>(plan));
    EXPECT_EQ(std::get<IconFile>(plan).path, std::filesystem::absolute(icons.path() / "message-sent"));
    EXPECT_TRUE(std::get<IconFile>(plan).path.is_absolute());

    // A name without a file, the name of a folder and a path leading out of the folder are all
    // spoken. The hyphen in "new-mail" divides words and is not said.
    const std::pair<const char *, const char *> spoken[] = {
        {"new-mail", "нью мэйл"},
        {"a-folder", "а фолдер"},
        {"../" , "../"},
    };
    for (const auto &[name, words] : spoken)
        EXPECT_EQ(soundsOf(Utterance::Kind::icon, name, icons.path()), codesOf(words)) << name;
    // An icon folder that does not exist is no error: the same icon that had a file above is now
    // spoken.
    EXPECT_EQ(soundsOf(Utterance::Kind::icon, "message-sent", icons.path() / "nowhere"), codesOf("месэйдж сент"));
}

class UtterancePlanDecomposed : public ::testing::TestWithParam<DecomposedText> {};

// As the other programs hear them.
TEST_P(UtterancePlanDecomposed, IsHeardAsTheComposedLetters)
{
    const DecomposedText &text = GetParam();
    // Compared as UTF-8, the form in which the table of decomposed texts keeps the expected
    // sounds.
    EXPECT_EQ(convert::encodeUtf8(soundsOf(Utterance::Kind::text, text.utf8)), text.sounds);
}

// The lambda names each case after its text instead of its index. GoogleTest needs these names to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, UtterancePlanDecomposed, ::testing::ValuesIn(decomposedTexts()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(UtterancePlanTest, ReadsLatinWordsOfATextInRussianLettersAndKeepsItsMarks)
{
    const auto plan =
        std::get<MessagePlan>(planOf(utteranceOf(Utterance::Kind::text, "Hello<mark name=\"after-hello\"/> world, мир"), {}));
    EXPECT_EQ(plan.sounds, codesOf("хелоу уорлд, мир"));
    ASSERT_EQ(plan.marks.size(), 1u);
    EXPECT_EQ(plan.marks[0].name, "after-hello");
    // Positions count codes of the sound string, not bytes or letters of the message. The mark
    // stands where the codes of "хелоу" end, before the space and the second word.
    EXPECT_EQ(plan.marks[0].position, codesOf("хелоу").size());
}

// The sound string of a whole text, Latin words read in Russian, as one
// conversion gives it.
std::u32string wholeCodesOf(const std::string &text)
{
    // The reference the piecewise conversion is held to. Latin words must be respelt before the
    // sound string is made, as toSoundString by itself does not read them as Russian words.
    return convert::toSoundString(convert::latinWordsInRussian(convert::decodeUtf8(text)));
}

std::string repeatedTo(const std::string &part, std::size_t size)
{
    // Adds whole parts only, so the result may fall short of `size` but does not end inside a
    // two-byte letter: a 9-byte part and a size of 20 give 18 bytes.
    std::string text;
    while (text.size() + part.size() <= size)
        text += part;
    return text;
}

TEST(UtterancePlanTest, ReadsALongTextAsAWholeWhereverItIsCut)
{
    // The conversion takes a long text a piece at a time. Each shift moves
    // the text under the places it may be cut, so that one falls inside a
    // Latin word, inside a Russian letter's two bytes, beside a space; a
    // Latin word longer than a piece comes whole as well.
    const std::string part = "Hello мир, JavaScript ёлка 25. ";
    // `part` is 38 bytes long, so the 38 shifts put each of its bytes in turn under a cut made at
    // a fixed offset.
    for (std::size_t shift = 0; shift < part.size(); ++shift) {
        std::string text = std::string(shift, '-') + repeatedTo(part, std::size_t{200} << 10);
        const std::size_t latinWordAt = text.size();
        // 100 KiB without a space, so there is no gap between words at which this one could be
        // divided. The "e" after the run of "x" shows that the end of the word is still read
        // together with the rest.
        text += std::string(std::size_t{100} << 10, 'x') + "e мир";
        SsmlText ssml = plainText(text);
        // Offsets are bytes of `text`. The first mark stands after 1000 whole parts, at shift +
        // 38000, and the second right before the long word; both lie between characters, so the
        // prefixes cut there below are valid UTF-8.
        ssml.marks = {{shift + 1000 * part.size(), "inside"}, {latinWordAt, "before-the-word"}};
        const MessagePlan plan = textPlanOf(ssml);
        // Fatal, so that one bad shift ends the test instead of up to 38 of them printing strings
        // of this length.
        ASSERT_EQ(plan.sounds, wholeCodesOf(text)) << "shifted by " << shift;
        ASSERT_EQ(plan.marks.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(plan.marks[i].position, wholeCodesOf(text.substr(0, ssml.marks[i].offset)).size())
                << "shifted by " << shift << ", mark " << i;
            EXPECT_EQ(plan.marks[i].name, ssml.marks[i].name);
        }
    }
}

TEST(UtterancePlanTest, HoldsALongTextOnlyAsItsSoundStringWhileConvertingIt)
{
    // 4 MiB of text: decoded whole, spelt whole, or its sound string grown
    // as the codes came, the plan held it several times over.
    const std::size_t size = std::size_t{4} << 20;
    const std::size_t room = std::size_t{1} << 20; // for the piece in hand
    const std::pair<const char *, const char *> cases[] = {
        {"ampersands", "&"},
        {"Russian", "Съешь же ещё этих мягких французских булок. "},
        {"digits, each a word", "100500 7 "},
        {"Latin words", "Hello world, JavaScript "},
    };
    for (const auto &[name, part] : cases) {
        SsmlText ssml = plainText(repeatedTo(part, size));
        // Rounds the middle down to a whole part, so that the mark does not split a letter. With
        // the 9-byte digits the text has 4194297 bytes, its half is 2097148, and the mark goes to
        // 233016 * 9 = 2097144.
        ssml.marks = {{ssml.text.size() / 2 / std::strlen(part) * std::strlen(part), "half"}};
        // Started once the text is built, so that it watches the conversion alone.
        const heap::Watch heap;
        const MessagePlan plan = textPlanOf(ssml);
        const std::size_t sounds = plan.sounds.size() * sizeof(char32_t);
        // Keeps the limit below from being met by an empty plan. A code takes four bytes, so this
        // asks for at least as many bytes of sounds as there were bytes of text.
        EXPECT_GE(plan.sounds.size(), ssml.text.size() / 4) << name;
        // The finished string is allowed in full, with 1 MiB beside it. A string grown by doubling
        // would hold its old and new room together while copying and go over.
        EXPECT_LE(heap.peak(), sounds + room) << name << ": " << sounds << " bytes of sounds";
    }
}

TEST(UtterancePlanTest, ConvertsNoFurtherOnceTheMessageIsStopped)
{
    // Told to stop while its SSML is read, or once it is converting.
    const std::string text = repeatedTo("Мама <s>мыла</s> раму &amp; пол. ", std::size_t{1} << 20);
    for (const int stopAt : {1, 20}) {
        int asked = 0;
        const MessagePlan plan =
            std::get<MessagePlan>(planOf(utteranceOf(Utterance::Kind::text, text), {}, [&asked, stopAt] {
                // True means go on. With stopAt 1 the first question is refused; with 20 there are
                // 19 agreements and then a refusal.
                return ++asked < stopAt;
            }));
        // Equality checks two things: nothing is asked after the refusal, and a text of 1 MiB is
        // asked about at least 20 times, so a stop does not wait for the whole of it.
        EXPECT_EQ(asked, stopAt) << "no further once told to stop";
        // A stopped conversion gives no sounds at all rather than the part done so far.
        EXPECT_TRUE(plan.sounds.empty()) << stopAt;
    }
}

TEST(LatinWordsTest, AreWrittenAsARussianReaderSaysThem)
{
    // Only Latin words change; Russian text, punctuation and an accented letter outside the basic
    // alphabet stay. A lone "x" is read by its sound, "кс", unlike the character or key, which is
    // said by its name.
    const std::pair<const char *, const char *> cases[] = {
        {"README", "ридми"},
        {"Downloads", "даунлоудс"},
        {"Hello world", "хелоу уорлд"},
        {"name file home", "нэйм файл хоум"},
        {"JavaScript", "джаваскрипт"},
        {"the page", "ти пэйдж"},
        {"Windows", "виндоус"},
        {"knight", "найт"},
        {"Привет, Slack!", "Привет, слак!"},
        {"café", "каф" "é"},
        {"мама", "мама"},
        {"", ""},
        {"x", "кс"},
    };
    for (const auto &[latin, russian] : cases)
        EXPECT_EQ(convert::encodeUtf8(convert::latinWordsInRussian(convert::decodeUtf8(latin))), russian) << latin;
}

// A message with its marks from a text with '|' for each.
SsmlText markedText(const std::string &marked)
{
    SsmlText ssml;
    for (const char c : marked) {
        // '|' is one ASCII byte and cannot occur inside a UTF-8 letter, so going byte by byte is
        // enough. The offset is the length of the text so far, without the bars: "ня|ня" gives
        // "няня" with m0 at byte 4.
        if (c == '|')
            ssml.marks.push_back({ssml.text.size(), "m" + std::to_string(ssml.marks.size())});
        else
            ssml.text += c;
    }
    return ssml;
}

TEST(MarkPositionsTest, FallWhereTheTextBeforeThemEndsInTheWholeSoundString)
{
    // Each mark, in the text with '|', against the conversion of the text before it.
    const char *cases[] = {
        "привет,| мир.| Второе предложение.|",
        "|начало",
        "ня|ня",
        "сто|ит ноль|ноль 100|500 %| ааааа|аааа",
        "съ|ешь| ещё| этих| мягких| французских| булок|",
        "а|б|в||г",
        "",
    };
    // Several cases put a mark inside something read as a unit, such as the number in "100|500".
    // The position is then the length of what the text before the mark gives by itself, here
    // ending in "100", even though the whole is read as another number.
    for (const char *marked : cases) {
        const SsmlText ssml = markedText(marked);
        const MessagePlan plan = textPlanOf(ssml);
        EXPECT_EQ(plan.sounds, codesOf(ssml.text.c_str())) << marked;
        ASSERT_EQ(plan.marks.size(), ssml.marks.size()) << marked;
        for (std::size_t i = 0; i < plan.marks.size(); ++i) {
            const std::string before = ssml.text.substr(0, ssml.marks[i].offset);
            EXPECT_EQ(plan.marks[i].position, codesOf(before.c_str()).size()) << marked << " mark " << i;
            EXPECT_EQ(plan.marks[i].name, ssml.marks[i].name);
        }
    }
    // A long text with a mark after every sentence, as speech-dispatcher marks them.
    std::string text;
    // The space follows the bar, so each mark stands right after the "!" and before the gap
    // between sentences.
    for (int i = 0; i < 300; ++i)
        text += "Мягкий знак, ёлка и 25 ящиков!| ";
    const SsmlText ssml = markedText(text);
    const MessagePlan plan = textPlanOf(ssml);
    ASSERT_EQ(plan.marks.size(), 300U);
    // Three of the 300 marks are enough to show a drift that grows along the text, and each check
    // converts the whole prefix again.
    for (const std::size_t i : {std::size_t{0}, std::size_t{150}, std::size_t{299}})
        EXPECT_EQ(plan.marks[i].position, codesOf(ssml.text.substr(0, ssml.marks[i].offset).c_str()).size()) << i;
}

TEST(ModuleConfigTest, ReadsTheDefaultVoice)
{
    const TempFolder folder;
    const auto file = folder.path() / "slogofon.conf";
    // The commented line, the blank one and the unknown option are passed over. The quotes and the
    // spaces around the value are not part of it.
    std::ofstream(file) << "# DefaultVoice \"commented\"\n\nSomethingElse 3\nDefaultVoice   \"espeak\"  \n";
    EXPECT_EQ(readModuleConfig(file).defaultVoice, "espeak");
    EXPECT_EQ(readModuleConfig(file).soundIconFolder, "/usr/share/sounds/sound-icons") << "Debian's sound icons";
    // Opening the file anew empties it, so from here on it holds just the line written last and
    // the other options return to their defaults.
    std::ofstream(file) << "SoundIconFolder \"/my icons/\"\n";
    EXPECT_EQ(readModuleConfig(file).soundIconFolder, "/my icons/");
    std::ofstream(file) << "DefaultVoice zeta\n";
    EXPECT_EQ(readModuleConfig(file).defaultVoice, "zeta");
    // A missing file is no error; the defaults apply.
    EXPECT_EQ(readModuleConfig(folder.path() / "missing.conf").defaultVoice, "");
    EXPECT_FALSE(readModuleConfig(file).debug) << "logs only what it must unless asked";
    for (const auto &[line, debug] : std::vector<std::pair<const char *, bool>>{
             {"Debug 1\n", true}, {"Debug 0\n", false}, {"Debug \"1\"\n", true}, {"# Debug 1\n", false}}) {
        std::ofstream(file) << line;
        EXPECT_EQ(readModuleConfig(file).debug, debug) << line;
    }
}

// A run on logging players, a millisecond a code, its events as the server reads them.
class MessageRunTest : public ::testing::Test {
protected:
    // Codes are played from the folder "sounds" 1 ms apart, with no icon. Tests that need time to
    // pass between codes raise the interval afterwards.
    MessagePlan plan(const std::u32string &sounds, std::vector<MarkAt> marks)
    {
        return MessagePlan{sounds, std::move(marks), milliseconds(1), "sounds", std::nullopt};
    }
    std::unique_ptr<MessageRun> runOf(MessagePlan plan)
    {
        // startMessage itself writes "200 OK SPEAKING", so `written` is cleared after it and not
        // before; the tests then see the events of the run alone.
        events = output.startMessage();
        written.clear();
        // The empty Output leaves all its hooks unset. Errors of playback are counted and not
        // thrown, so a run goes on to its own end.
        return std::make_unique<MessageRun>(mp, mp1, std::move(plan), events, MessageRun::Output{},
                                            [this](const playback::PlaybackError &) { ++failures; });
    }
    std::vector<std::string> opened() const
    {
        std::vector<std::string> files;
        for (const std::string &line : log.lines) {
            // Log lines look like "0 mp play". The name of the file starts after the six
            // characters of " open "; a file that could not be opened keeps the word "failed"
            // behind it.
            if (const auto at = line.find(" open "); at != std::string::npos)
                files.push_back(line.substr(at + 6));
        }
        return files;
    }

    // Members are built in this order. The players are given `log` and `missing`, and a test
    // changes `missing` later to make a file fail, so both must stand above the players.
    OperationLog log;
    std::set<std::string> missing;
    FakePlayer mp{"mp", log, missing};
    FakePlayer mp1{"mp1", log, missing};
    // Must stand above `output` and `events`: the initialiser of `events` already writes through
    // the lambda into this string.
    std::string written;
    ModuleOutput output{[this](std::string_view text) { written.append(text); }};
    MessageEvents events = output.startMessage();
    int failures = 0;
};

// The clock a message runs on tells what the wall clock tells of a run held
// up, so that the run goes on a code a tick rather than in a burst.
TEST(MomentClockTest, TellsARunHeldUpAsTheClockUnderItDoes)
{
    playback::RealClock wall;
    wall.begin();
    const speechd::MomentClock clock(wall);
    // Two seconds behind is held up, exactly on time is not.
    EXPECT_TRUE(clock.heldUp(std::chrono::milliseconds(-2000)));
    EXPECT_FALSE(clock.heldUp(std::chrono::milliseconds(0)));
}

TEST_F(MessageRunTest, BeginsPassesItsMarksAndEnds)
{
    missing = {"sounds/б.wav"};
    // A mark goes out before the code at its position. Position 3 is the length of "абв", so "end"
    // comes after the last code and still before END.
    auto run = runOf(plan(U"абв", {{0, "start"}, {2, "__spd_0"}, {3, "end"}}));
    run->run();
    EXPECT_EQ(written, "701 BEGIN\n700-start\n700 INDEX MARK\n700-__spd_0\n700 INDEX MARK\n"
                       "700-end\n700 INDEX MARK\n702 END\n");
    EXPECT_EQ(opened(), (std::vector<std::string>{"sounds/а.wav", "sounds/б.wav failed", "sounds/в.wav"}));
    EXPECT_EQ(failures, 1) << "a missing recording is told and the run goes on";
}

TEST_F(MessageRunTest, BeginsWhenTheFirstCodeIsHeard)
{
    // BEGIN written into the log of the players, and when.
    using Clock = std::chrono::steady_clock;
    Clock::time_point begun;
    // Puts BEGIN into the same log as the players' operations, so one list shows their order. What
    // else the output writes is left out of it.
    ModuleOutput timed{[&](std::string_view text) {
        if (text.starts_with("701 BEGIN")) {
            begun = Clock::now();
            log.add("BEGIN");
        }
    }};
    constexpr milliseconds kLatency{120};
    // With a single code there is no second one to wait for, and BEGIN must still come.
    for (const std::u32string sounds : {U"аб", U"а"}) {
        log.lines.clear();
        MessagePlan heard = plan(sounds, {{0, "start"}});
        // Longer than the latency of 120 ms, so that BEGIN falls due before the second code is
        // started.
        heard.interval = milliseconds(300);
        MessageRun run(mp, mp1, std::move(heard), timed.startMessage(), MessageRun::Output{{}, {}, [] { return kLatency; }, {}, {}},
                       {});
        const Clock::time_point started = Clock::now();
        run.run();
        EXPECT_GE(begun - started, kLatency) << "not before its sound leaves the program";
        std::vector<std::string> order;
        // Cuts the leading number and its space off a line, as the order is compared and not the
        // numbers. "BEGIN" is logged the same way, through log.add.
        for (const std::string &line : log.lines)
            order.push_back(line.substr(line.find(' ') + 1));
        // The codes alternate between the two players, beginning with mp1.
        const std::vector<std::string> expected =
            sounds.size() == 2 ? std::vector<std::string>{"mp1 open sounds/а.wav", "mp1 play", "BEGIN", "mp open sounds/б.wav", "mp play"}
                               : std::vector<std::string>{"mp1 open sounds/а.wav", "mp1 play", "BEGIN"};
        EXPECT_EQ(order, expected) << "after the first code starts, before the second";
        mp.close();
        mp1.close();
    }
}

TEST_F(MessageRunTest, PlaysAnIconItselfAndTellsTheServerItsPath)
{
    MessagePlan icon;
    // An icon's plan has neither sounds nor marks; the path told to the server is the folder and
    // the name joined by a slash.
    icon.icon = playback::SoundFile{"/icons", "bell"};
    // Passes a copy, so that the same plan can be run again below with its file missing.
    auto run = runOf(icon);
    run->run();
    EXPECT_EQ(written, "701 BEGIN\n706-/icons/bell\n706 ICON\n702 END\n");
    EXPECT_EQ(opened(), (std::vector<std::string>{"/icons/bell"}));
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "0 mp play"), log.lines.end()) << "played, not only told";

    // One it cannot play is still told, for the server to try.
    missing = {"/icons/bell"};
    log.lines.clear();
    auto unplayable = runOf(icon);
    unplayable->run();
    EXPECT_EQ(written, "701 BEGIN\n706-/icons/bell\n706 ICON\n702 END\n");
    EXPECT_EQ(failures, 1);
}

TEST_F(MessageRunTest, AnEmptyMessageBeginsAndEnds)
{
    // With no codes, position 0 is both the start and the end, and the mark there is still sent.
    auto run = runOf(plan(U"", {{0, "__spd_0"}}));
    run->run();
    EXPECT_EQ(written, "701 BEGIN\n700-__spd_0\n700 INDEX MARK\n702 END\n");
}

TEST_F(MessageRunTest, PausesAtTheServersNextMark)
{
    // The pause is asked for before the run starts and waits for a mark named "__spd_...". The run
    // passes "own" at 1 and halts at 3 after three codes, so "г" and "__spd_1" are not reached.
    auto run = runOf(plan(U"абвгд", {{1, "own"}, {3, "__spd_0"}, {4, "__spd_1"}}));
    run->pause();
    run->run();
    EXPECT_EQ(written, "701 BEGIN\n700-own\n700 INDEX MARK\n700-__spd_0\n700 INDEX MARK\n704 PAUSE\n")
        << "not at a mark of the client's own, where the server cannot go on";
    EXPECT_EQ(opened(), (std::vector<std::string>{"sounds/а.wav", "sounds/б.wav", "sounds/в.wav"}));
}

TEST_F(MessageRunTest, PausesAtOnceWithNoMarkAhead)
{
    // With no mark of the server's ahead, waiting would mean playing to the end. Hence the run
    // halts before the first code, and "own" is not sent either.
    auto run = runOf(plan(U"абвгд", {{1, "own"}}));
    run->pause();
    run->run();
    EXPECT_EQ(written, "701 BEGIN\n704 PAUSE\n");
    EXPECT_TRUE(opened().empty());
}

TEST_F(MessageRunTest, EndsWithStopWhenTheOutputCannotOpen)
{
    events = output.startMessage();
    written.clear();
    // The first hook opens the output before the first code. When it throws, the message still
    // gets its BEGIN, so that the server reads a complete run ending in STOP.
    MessageRun::Output none{[] { throw playback::PlaybackError(messages::Message(std::string("no device"))); }, {}, {}, {}, {}};
    MessageRun run(mp, mp1, plan(U"абв", {{1, "__spd_0"}}), events, none,
                   [this](const playback::PlaybackError &) { ++failures; });
    run.run();
    EXPECT_EQ(written, "701 BEGIN\n703 STOP\n");
    EXPECT_EQ(failures, 1) << "told once, not for each code";
    EXPECT_TRUE(opened().empty());
}

// A sound server killed during a message: the rest is not heard, so the
// message ends with STOP and the reasons are logged, never with END; also
// when it goes while the last codes ring out.
TEST_F(MessageRunTest, EndsWithStopWhenTheOutputGoesAway)
{
    struct Case {
        std::size_t goneAfter; // codes opened when the server goes
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {2, {"sounds/а.wav", "sounds/б.wav"}},
        {4, {"sounds/а.wav", "sounds/б.wav", "sounds/в.wav", "sounds/г.wav"}},
    };
    for (const Case &c : cases) {
        log.lines.clear();
        events = output.startMessage();
        written.clear();
        // Shared by two hooks: the last one, whose changed number tells the run that its output is
        // lost, and the first, which then throws when the run tries to open the output again.
        bool gone = false;
        std::vector<std::string> told;
        MessageRun::Output going{[&] {
                                     if (gone)
                                         throw playback::PlaybackError(messages::Message(std::string("no server")));
                                 },
                                 {},
                                 {},
                                 {},
                                 [&]() -> std::uint64_t {
                                     // Goes by the number of files opened so far and stays true
                                     // once set. With 4 of 4 codes opened, the loss falls in the
                                     // time after the last code has started.
                                     gone = gone || opened().size() >= c.goneAfter;
                                     return gone ? 1 : 0;
                                 }};
        MessageRun run(mp, mp1, plan(U"абвг", {}), events, going,
                       [&](const playback::PlaybackError &error) { told.push_back(error.message().english()); });
        run.run();
        EXPECT_EQ(written, "701 BEGIN\n703 STOP\n") << c.goneAfter;
        EXPECT_EQ(opened(), c.opened) << "nothing more is played into it";
        // The loss is told first, then the reason why opening again failed.
        EXPECT_EQ(told, (std::vector<std::string>{
                            "the sound output went away during the message: the rest of it was not heard", "no server"}))
            << c.goneAfter;
        mp.close();
        mp1.close();
    }
}

TEST_F(MessageRunTest, StopsAtOnceFromAnotherThread)
{
    // Played out, this would take 1000 * 300 ms = 5 minutes, so the test ends soon only if stop()
    // breaks into the wait between two codes.
    MessagePlan slow = plan(std::u32string(1000, U'а'), {{500, "__spd_0"}});
    slow.interval = milliseconds(300);
    auto run = runOf(std::move(slow));
    std::thread player([&] { run->run(); });
    std::this_thread::sleep_for(milliseconds(50));
    run->stop();
    // `written` has no lock, so the player's thread must be over before it is read here.
    player.join();
    EXPECT_EQ(written, "701 BEGIN\n703 STOP\n");
    EXPECT_FALSE(mp.holding() || mp1.holding()) << "both players are closed";
    EXPECT_FALSE(output.speaking());
}

} // namespace
