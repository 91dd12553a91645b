/*
 * Checks that encoding and decoding UTF-8 undo each other, and that findUtf8Error, which only
 * scans, agrees with decodeUtf8 about bad bytes. Both must give the same verdict and the same byte
 * offset. Fixed cases pin that offset; a sweep then compares the two functions with each other
 * alone.
 */
#include "convert/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, RoundTripsEveryLength)
{
    // Both sides of each length boundary are here: U+007F takes one byte and U+0080 two, U+07FF
    // two and U+0800 three, U+FFFF three and U+10000 four.
    const std::u32string text = U"a\u007F\u0080ж\u07FF\u0800№\uFFFF\U00010000😀\U0010FFFF";
    std::optional<convert::Utf8Error> error;
    EXPECT_EQ(convert::decodeUtf8(convert::encodeUtf8(text), &error), text);
    EXPECT_FALSE(error);
    EXPECT_FALSE(convert::findUtf8Error(convert::encodeUtf8(text))) << "a check alone finds it valid too";
}

struct Invalid {
    const char *name;
    std::string bytes;
    // Where the broken sequence starts, not the byte that breaks it: in E2 84 'z' the 'z' is at 2,
    // yet 0 is expected.
    std::size_t offset;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Invalid's namespace.
void PrintTo(const Invalid &c, std::ostream *out) { *out << c.name; }

class Utf8Invalid : public ::testing::TestWithParam<Invalid> {};

TEST_P(Utf8Invalid, ReportsWhereItStops)
{
    std::optional<convert::Utf8Error> error;
    convert::decodeUtf8(GetParam().bytes, &error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->offset, GetParam().offset);
    const auto found = convert::findUtf8Error(GetParam().bytes);
    ASSERT_TRUE(found) << "a check alone stops there too";
    EXPECT_EQ(found->offset, GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Utf8Invalid,
                         ::testing::Values(Invalid{"lone_continuation", "ab\x80", 2},
                                           Invalid{"truncated", "a\xD0", 1},
                                           Invalid{"truncated_in_middle", "\xE2\x84z", 0},
                                           Invalid{"overlong_slash", "\xC0\xAF", 0},
                                           Invalid{"overlong_three", "\xE0\x80\xAF", 0},
                                           Invalid{"surrogate", "x\xED\xA0\x80", 1},
                                           Invalid{"past_unicode", "\xF4\x90\x80\x80", 0},
                                           Invalid{"bad_lead", "\xFF", 0},
                                           Invalid{"windows_1251", "\xEC\xE0\xEC\xE0", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Utf8, FindsAnErrorWhereverItFallsAfterLongValidRuns)
{
    // ASCII is skipped a word at a time and two-byte characters a pair at a
    // time: a bad byte at each place in and after such runs is found where
    // decoding stops.
    const std::string runs[] = {"abcdefghijklmnopq", "жжжжжжжж", "ab ж cd № ef 😀 gh", "\xE2\x84"};
    const std::string bad[] = {"\xFF", "\x80", "\xC0\xAF", "\xD0"};
    for (const std::string &run : runs) {
        for (const std::string &fault : bad) {
            // Counts bytes, not characters, so the fault also lands inside a ж and, at run.size(),
            // after the last byte.
            for (std::size_t at = 0; at <= run.size(); ++at) {
                const std::string bytes = run.substr(0, at) + fault + run.substr(at);
                std::optional<convert::Utf8Error> error;
                convert::decodeUtf8(bytes, &error);
                const auto found = convert::findUtf8Error(bytes);
                // Not every mix is invalid: 80 put after E2 84 completes U+2100, so only agreement
                // is asked.
                ASSERT_EQ(found.has_value(), error.has_value()) << run << " at " << at;
                if (found) {
                    EXPECT_EQ(found->offset, error->offset) << run << " at " << at;
                }
            }
        }
    }
    // The fourth run is left out because it is itself a truncated character.
    for (const std::string &run : {runs[0], runs[1], runs[2]})
        EXPECT_FALSE(convert::findUtf8Error(run + run + run)) << run;
}

} // namespace
