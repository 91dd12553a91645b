// Text brought to Normalization Form C before it is converted: the forms in
// which people's files and pastes hold the same letters.

#include "convert/nfc.h"
#include "convert/sound_string.h"

#include <gtest/gtest.h>

namespace {

struct Form {
    const char *name;
    std::u32string text;
    std::u32string normal;
};

void PrintTo(const Form &c, std::ostream *out) { *out << c.name; }

class Nfc : public ::testing::TestWithParam<Form> {};

TEST_P(Nfc, IsTheComposedForm)
{
    EXPECT_TRUE(convert::toNfc(GetParam().text) == GetParam().normal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Nfc,
    ::testing::Values(Form{"ascii_unchanged", U"abc 123 !?", U"abc 123 !?"},
                      Form{"russian_unchanged", U"Съешь ещё йогурт", U"Съешь ещё йогурт"},
                      Form{"decomposed_short_i", U"и\u0306", U"й"},
                      Form{"decomposed_capital_short_i", U"И\u0306", U"Й"},
                      Form{"decomposed_yo", U"е\u0308ж", U"ёж"},
                      Form{"decomposed_capital_yo", U"Е\u0308", U"Ё"},
                      Form{"decomposed_in_the_middle", U"мои\u0306 дом", U"мой дом"},
                      Form{"latin_accent", U"e\u0301", U"\u00E9"},
                      // A singleton: the Angstrom sign is the letter Å in this form.
                      Form{"singleton", U"\u212B", U"\u00C5"},
                      // Marks in canonical order: the dot below composes first.
                      Form{"marks_reordered", U"a\u0301\u0323", U"\u1EA1\u0301"},
                      Form{"hangul_jamo_join", U"\u1100\u1161", U"\uAC00"},
                      Form{"mark_alone_stays", U"\u0301", U"\u0301"},
                      Form{"empty", U"", U""}),
    [](const auto &info) { return std::string(info.param.name); });

// Traced piece by piece, the text is the one normalised whole, and each of
// its characters comes from the characters that make it, in order.
TEST_P(Nfc, TracedIsTheSameFormAndEachCharacterComesFromItsOwn)
{
    const std::u32string &text = GetParam().text;
    const convert::Nfc::Traced traced = convert::Nfc().traced(text);
    EXPECT_TRUE(traced.text == GetParam().normal);
    ASSERT_EQ(traced.origins.size(), traced.text.size());
    std::size_t covered = 0;
    for (std::size_t i = 0; i < traced.text.size(); ++i) {
        const convert::TextRange origin = traced.origins[i];
        if (i > 0 && origin == traced.origins[i - 1])
            continue;
        ASSERT_EQ(origin.begin, covered) << i;
        ASSERT_LT(origin.begin, origin.end) << i;
        covered = origin.end;
        // What it came from is, alone, what it became.
        std::size_t last = i;
        while (last + 1 < traced.text.size() && traced.origins[last + 1] == origin)
            ++last;
        EXPECT_TRUE(convert::toNfc(text.substr(origin.begin, origin.end - origin.begin)) ==
                    traced.text.substr(i, last + 1 - i))
            << i;
    }
    EXPECT_EQ(covered, text.size());
}

TEST(Nfc, TracedDecomposedLetterComesFromBothItsCharacters)
{
    const convert::Nfc::Traced traced = convert::Nfc().traced(U"мои\u0306 дом");
    EXPECT_TRUE(traced.text == U"мой дом");
    const std::vector<convert::TextRange> origins{{0, 1}, {1, 2}, {2, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}};
    EXPECT_EQ(traced.origins, origins);
}

TEST(Nfc, DecomposedTextSoundsAsComposed)
{
    EXPECT_EQ(convert::toSoundString(convert::toNfc(U"Е\u0308лка и\u0306од")), convert::toSoundString(U"Ёлка йод"));
}

} // namespace
