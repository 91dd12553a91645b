// slogofon-say's command line read as GNU programs read theirs, called
// directly: joined short options, abbreviated long ones, =VALUE, "--".

#include "say/exit_status.h"
#include "say/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Builds a C-style argument vector from the words and hands it to the parser. The result holds
// either the options or, for a refused line, the exit status as an int. The words are taken by
// value because argv points into their own writable buffers, which live only until this function
// returns.
std::variant<say::Options, int> parse(std::vector<std::string> words)
{
    // The program name goes in before any pointer is taken: inserting later would move the strings
    // and leave argv dangling.
    words.insert(words.begin(), "slogofon-say");
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    // The closing null is not counted in argc: for {"-qs", "100"} argc is 3 and argv has 4
    // entries.
    argv.push_back(nullptr);
    return say::parseOptions(int(words.size()), argv.data());
}

struct Line {
    const char *name;
    std::vector<std::string> words;
    std::function<void(const say::Options &)> check;
};

// GoogleTest finds this by its signature and shows the case's name for a failing parameter instead
// of its raw bytes.
void PrintTo(const Line &line, std::ostream *out) { *out << line.name; }

class say_options : public ::testing::TestWithParam<Line> {};

TEST_P(say_options, AreReadIntoTheirFields)
{
    const auto parsed = parse(GetParam().words);
    // The message is evaluated only when the check fails, so std::get<int> never meets a variant
    // that holds options.
    ASSERT_TRUE(std::holds_alternative<say::Options>(parsed)) << "exit status " << std::get<int>(parsed);
    GetParam().check(std::get<say::Options>(parsed));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, say_options,
    ::testing::Values(
        Line{"joined_switch_and_valued_letter", {"-qs", "100", "привет"},
             [](const say::Options &o) {
                 // In "-qs" the q stands alone, and the s takes the following word, 100, as its
                 // value.
                 EXPECT_TRUE(o.quiet);
                 EXPECT_EQ(o.intervalMs, 100);
                 EXPECT_EQ(o.words, std::vector<std::string>{"привет"});
                 EXPECT_FALSE(o.readsInput());
             }},
        Line{"abbreviated_long_with_value_and_stdin", {"--enc=cp1251", "-f", "-"},
             [](const say::Options &o) {
                 EXPECT_EQ(o.encoding, "cp1251");
                 EXPECT_EQ(o.textFile, "-");
                 EXPECT_TRUE(o.readsInput());
             }},
        Line{"value_joined_to_its_letter_and_end_of_options", {"-a50", "--", "-w", "x"},
             [](const say::Options &o) {
                 EXPECT_EQ(o.amplitude, 50);
                 EXPECT_FALSE(o.output) << "after -- a word is text, not an option";
                 EXPECT_EQ(o.words, (std::vector<std::string>{"-w", "x"}));
             }},
        Line{"output_with_its_rate_and_layout", {"-w", "out.wav", "--rate=44100", "--chan", "2", "а"},
             [](const say::Options &o) {
                 // One value is joined by "=", the other follows an abbreviated name as a separate
                 // word.
                 EXPECT_EQ(o.output, "out.wav");
                 EXPECT_EQ(o.rate, 44100);
                 EXPECT_EQ(o.channels, 2);
             }},
        Line{"no_words_read_standard_input", {},
             [](const say::Options &o) { EXPECT_TRUE(o.readsInput()); }},
        Line{"a_lone_dash_is_standard_input", {"-"},
             [](const say::Options &o) { EXPECT_TRUE(o.readsInput()); }},
        Line{"voices_listed_at_length", {"--list-voices", "--verbose"}, [](const say::Options &o) {
                 EXPECT_TRUE(o.listVoices);
                 EXPECT_TRUE(o.verbose);
             }}));

// A line that was refused must not leave its state behind for the next one.
TEST(say_options_again, ALineReadAfterARefusedOneIsReadWhole)
{
    // Keeps the refusal's message out of the test log; the capture must be ended before the next
    // one starts.
    testing::internal::CaptureStderr();
    const auto refused = parse({"-qx", "а"});
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(std::holds_alternative<int>(refused));
    EXPECT_EQ(std::get<int>(refused), say::statusUsage);

    const auto parsed = parse({"-s", "40", "да"});
    ASSERT_TRUE(std::holds_alternative<say::Options>(parsed));
    EXPECT_EQ(std::get<say::Options>(parsed).intervalMs, 40);
    // The refused line had its q before the bad x, so a quiet carried over would show here.
    EXPECT_FALSE(std::get<say::Options>(parsed).quiet);
    EXPECT_EQ(std::get<say::Options>(parsed).words, std::vector<std::string>{"да"});
}

} // namespace
