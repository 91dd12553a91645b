// The one way from text to sounds: decoded, brought to the composed form,
// lines joined, converted, in pieces of any size.

#include "code_sources_check.h"
#include "convert/nfc.h"
#include "convert/sound_stream.h"
#include "convert/sound_string.h"
#include "convert/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char *name;
    std::string text;
    std::string sounds;
};

void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

// The codes of `text` given to the stream in pieces of `size` bytes.
std::string inPieces(const std::string &text, std::size_t size)
{
    convert::SoundStream stream;
    std::string sounds;
    for (std::size_t at = 0; at < text.size(); at += size) {
        if (stream.add(std::string_view(text).substr(at, size), sounds, true))
            return "not UTF-8";
    }
    if (stream.finish(sounds))
        return "ends inside a character";
    return sounds;
}

class TextToSounds : public ::testing::TestWithParam<Case> {};

TEST_P(TextToSounds, WholeInPiecesAndTracedAlike)
{
    const Case &c = GetParam();
    std::optional<convert::Utf8Error> error;
    EXPECT_EQ(convert::soundsOf(c.text, &error), c.sounds);
    EXPECT_FALSE(error);
    for (const std::size_t size : {1, 2, 3, 5, 7})
        EXPECT_EQ(inPieces(c.text, size), c.sounds) << "in pieces of " << size;
    // Straight into a buffer, as slogofon-say --codes writes them.
    convert::SoundStream stream;
    convert::CodeBuffer buffer;
    buffer.append("before:");
    ASSERT_FALSE(stream.add(c.text, buffer));
    ASSERT_FALSE(stream.finish(buffer));
    EXPECT_EQ(buffer.view(), "before:" + c.sounds);
    const std::u32string text = convert::decodeUtf8(c.text);
    const convert::TracedSounds traced = convert::tracedSoundsOf(text);
    EXPECT_EQ(convert::encodeUtf8(traced.codes), c.sounds);
    // Each code comes from the letters that made it, in the text as it was given.
    EXPECT_EQ(codeSourcesFault(text, {traced.codes, traced.sources}, 1000, [](std::u32string_view t) {
                  return convert::decodeUtf8(convert::soundsOf(convert::encodeUtf8(t)));
              }),
              "");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TextToSounds,
    ::testing::Values(
        // A letter typed as a base and a combining mark is the letter.
        Case{"decomposed_yo", "е\u0308лка", "йолка"},
        Case{"decomposed_capital_yo_softens", "Се\u0308ма", "sома"},
        Case{"decomposed_short_i", "мои\u0306", "мой"},
        Case{"decomposed_at_the_end", "и\u0306", "й"},
        Case{"decomposed_before_a_space", "и\u0306 и\u0306.", "й-й-"},
        Case{"decomposed_after_a_soft_sign", "пье\u0308т", "pйот"},
        Case{"marks_reordered", "a\u0301\u0323", "\u1EA1\u0301"},
        Case{"mark_alone", "\u0301", "\u0301"},
        Case{"mark_after_a_pause", " \u0301", "-\u0301"},
        // Lines are joined as by spaces.
        Case{"line_feed", "мама\nпапа", "мама-папа"},
        Case{"carriage_return_line_feed", "мама\r\nпапа\r\n", "мама-папа-"},
        Case{"carriage_return", "да\rнет", "да-нет"},
        Case{"line_after_punctuation", "да.\n\nнет", "да-нет"},
        Case{"tab_is_its_own_code", "а\tб", "а\tб"},
        // Outside the plane and words, straight from bytes.
        Case{"emoji_and_words", "🙂 1№%", "🙂-одинномерпроцент"},
        Case{"empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SoundStream, NamesTheFirstByteThatIsNotUtf8CountedFromTheStartOfTheText)
{
    struct Bad {
        std::string text;
        std::size_t offset;
        std::string before; // the codes written before it
    };
    const Bad cases[] = {
        {"ма\xFFма", 4, "ма"},
        {"\xC0\x80", 0, ""},             // an overlong NUL
        {"а\xED\xA0\x80", 2, "а"},       // a surrogate
        {"аб\xF4\x90\x80\x80", 4, "аб"}, // past U+10FFFF
        {"н\xD1", 2, "н"},               // cut by the end of the text
        {"ня\xE2\x82", 4, "nа"},
    };
    for (const Bad &bad : cases) {
        std::optional<convert::Utf8Error> error;
        EXPECT_EQ(convert::soundsOf(bad.text, &error), bad.before) << bad.text;
        ASSERT_TRUE(error) << bad.text;
        EXPECT_EQ(error->offset, bad.offset) << bad.text;
        // Given byte by byte, the same byte is named.
        convert::SoundStream stream;
        std::string sounds;
        std::optional<convert::Utf8Error> found;
        for (std::size_t i = 0; i < bad.text.size() && !found; ++i)
            found = stream.add(bad.text.substr(i, 1), sounds, true);
        if (!found)
            found = stream.finish(sounds);
        ASSERT_TRUE(found) << bad.text;
        EXPECT_EQ(found->offset, bad.offset) << bad.text;
    }
}

// A piece that is not UTF-8 is left out by going back to the place before
// it: the text reads as if the piece had never come.
TEST(SoundStream, GoingBackLeavesAPieceOut)
{
    convert::SoundStream stream;
    std::string sounds;
    ASSERT_FALSE(stream.add("нн", sounds));
    const convert::SoundStream::Place before = stream.place();
    const std::size_t size = sounds.size();
    ASSERT_TRUE(stream.add("а\xFF", sounds));
    stream.goBack(before);
    sounds.resize(size);
    ASSERT_FALSE(stream.add("я", sounds));
    ASSERT_FALSE(stream.finish(sounds));
    EXPECT_EQ(sounds, "nа");
}

TEST(SoundStream, FinishStartsANewText)
{
    convert::SoundStream stream;
    std::u32string sounds;
    ASSERT_FALSE(stream.add("н", sounds));
    ASSERT_FALSE(stream.finish(sounds));
    ASSERT_FALSE(stream.add("я", sounds));
    ASSERT_FALSE(stream.finish(sounds));
    EXPECT_TRUE(sounds == U"нйа") << "the н of the text before is not taken back";
}

// A mark falls where the text before it ends in the whole sound string.
TEST(SoundStream, CodesSoFarAreTheCodesOfTheTextBefore)
{
    const char *cases[] = {"ня|ня", "н|ь", "аа|а", "сто|ит ноль|ноль 100|500 %|", "|начало", "съ|ел", "е|\u0308ж"};
    for (const char *marked : cases) {
        convert::SoundStream stream;
        std::u32string sounds;
        std::u32string before; // each piece composed alone
        std::string piece;
        for (const char c : std::string(marked) + "|") {
            if (c != '|') {
                piece += c;
                continue;
            }
            ASSERT_FALSE(stream.add(piece, sounds));
            before += convert::toNfc(convert::decodeUtf8(piece));
            piece.clear();
            EXPECT_EQ(stream.codesSoFar(sounds), convert::toSoundString(before).size())
                << marked << " at " << convert::encodeUtf8(before);
        }
        ASSERT_FALSE(stream.finish(sounds));
        EXPECT_EQ(stream.codesSoFar(sounds), 0U) << "a new text";
    }
}

// A long line in pieces of any size: digits, whose words are the longest
// codes for the least text, and a long run of marks, cut into pieces so that
// its memory is bounded.
TEST(SoundStream, LongTextInPiecesIsTheWholeText)
{
    std::string digits;
    std::string expected;
    while (digits.size() < 300'000) {
        digits += "1234567890%";
        expected += "одиндватричетыреpаtшесtsеmвоsеmdеvаtноlпроцент";
    }
    EXPECT_TRUE(convert::soundsOf(digits) == expected);
    for (const std::size_t size : {4096, 65536, 100'003})
        EXPECT_TRUE(inPieces(digits, size) == expected) << size;
    // A buffer that grows many times under the code it holds back, within
    // one piece and between pieces.
    for (const std::size_t size : {digits.size(), std::size_t{999}}) {
        convert::SoundStream stream;
        convert::CodeBuffer buffer;
        for (std::size_t at = 0; at < digits.size(); at += size)
            ASSERT_FALSE(stream.add(std::string_view(digits).substr(at, size), buffer, true));
        ASSERT_FALSE(stream.finish(buffer));
        EXPECT_TRUE(buffer.view() == expected) << size;
    }

    std::string marks = "a"; // Latin, which the first mark joins
    for (int i = 0; i < 1000; ++i)
        marks += "\u0301";
    const std::string sounds = convert::soundsOf(marks);
    EXPECT_EQ(inPieces(marks, 3), sounds);
    EXPECT_TRUE(convert::decodeUtf8(sounds) == convert::tracedSoundsOf(convert::decodeUtf8(marks)).codes);
    // The first mark joins the letter, and the rest repeat it.
    EXPECT_EQ(sounds, "\u00E1\u0301");
}

} // namespace
