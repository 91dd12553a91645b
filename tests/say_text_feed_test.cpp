// A text too long to hold, read once for what its run needs to know and
// again in pieces as it is played, called directly: its pieces are the
// codes it has read whole, and its faults are found before it is played.
// A piped one is read once, as it comes, and lines spoken as they come.

#include "temp_folder.h"
#include "say/line_feed.h"
#include "say/options.h"
#include "say/text_feed.h"
#include "say/text_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Text {
    const char *name;
    std::string bytes;
    std::optional<std::string> encoding;
    bool latin = false;
};

void PrintTo(const Text &text, std::ostream *out) { *out << text.name; }

// Past the longest piece a line is read in, with a letter cut by its end.
std::string longLine()
{
    std::string line = "x";
    while (line.size() < (std::size_t{3} << 17))
        line += "съешь же ещё этих мягких французских булок, 1+2=3 ";
    return line;
}

class say_text_feed : public ::testing::TestWithParam<Text> {};

TEST_P(say_text_feed, PiecesAreTheTextReadWhole)
{
    const TempFolder temp("say_text_feed");
    const std::string path = (temp.path() / "text").string();
    std::ofstream(path, std::ios::binary) << GetParam().bytes;
    say::Options options;
    options.textFile = path;
    options.encoding = GetParam().encoding;
    options.latin = GetParam().latin;

    const std::optional<std::u32string> whole = say::readSounds(options);
    ASSERT_TRUE(whole);
    ASSERT_FALSE(whole->empty());
    const std::optional<say::ReadText> kept = say::readText(options);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->sounds, *whole);
    EXPECT_FALSE(kept->start);

    const std::optional<say::ReadText> read = say::readText(options, 0);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->start);
    EXPECT_TRUE(read->sounds.empty());
    EXPECT_EQ(read->count, whole->size());
    const std::set<char32_t> codes(whole->begin(), whole->end());
    EXPECT_EQ(read->distinct, std::u32string(codes.begin(), codes.end()));

    say::TextFeed feed(options, *read->start);
    EXPECT_TRUE(feed.between().empty());
    std::u32string joined;
    std::size_t pieces = 0;
    while (const auto piece = feed.next()) {
        joined += *piece;
        ++pieces;
    }
    EXPECT_FALSE(feed.failed());
    EXPECT_TRUE(joined == *whole) << "not the codes of the text read whole";
    if (GetParam().bytes.size() > (std::size_t{1} << 18)) {
        EXPECT_GT(pieces, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, say_text_feed,
    ::testing::Values(Text{"short_lines_joined", "привет\nмир,\n  да\r\nнет\rконец\n", std::nullopt},
                      Text{"long_line_and_a_short_one", longLine() + "\nи ещё\n", std::nullopt},
                      Text{"decomposed_letters", "и\xcc\x86 е\xcc\x88ж\nйод\n", std::nullopt},
                      Text{"told_encoding", "\xef\xf0\xe8\xe2\xe5\xf2\n\xec\xe8\xf0\n", "cp1251", false},
                      Text{"latin_words", "hello мир\nworld\n", std::nullopt, true}),
    [](const auto &info) { return std::string(info.param.name); });

// On standard input, a file is read again from where it stood for the
// program; a pipe cannot be, and is kept whole however long.
TEST(say_text_feed_input, FileIsReadAgainFromItsPlaceAndAPipeIsKept)
{
    const TempFolder temp("say_text_feed");
    const std::string path = (temp.path() / "text").string();
    std::ofstream(path, std::ios::binary) << "скрыто\nда нет\n";
    const int saved = ::dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 13, SEEK_SET), 13);
    ASSERT_EQ(::dup2(fd, STDIN_FILENO), STDIN_FILENO);
    ::close(fd);
    const say::Options options;
    const std::optional<say::ReadText> read = say::readText(options, 0);
    std::u32string joined;
    if (read && read->start) {
        say::TextFeed feed(options, *read->start);
        while (const auto piece = feed.next())
            joined += *piece;
    }

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    ASSERT_EQ(::write(pipe[1], "да нет\n", 12), 12);
    ::close(pipe[1]);
    ASSERT_EQ(::dup2(pipe[0], STDIN_FILENO), STDIN_FILENO);
    ::close(pipe[0]);
    const std::optional<say::ReadText> piped = say::readText(options, 0);
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);

    ASSERT_TRUE(read);
    ASSERT_TRUE(read->start);
    EXPECT_EQ(*read->start, 13);
    EXPECT_EQ(read->count, 6u);
    EXPECT_EQ(joined, U"да-нет");
    ASSERT_TRUE(piped);
    EXPECT_FALSE(piped->start);
    EXPECT_EQ(piped->sounds, U"да-нет");
}

// A byte that is not text far into a long line refuses the text before any
// of it is played, told as when it is read whole.
TEST(say_text_feed_input, BadBytePastTheFirstPieceIsFoundFirst)
{
    const TempFolder temp("say_text_feed");
    const std::string path = (temp.path() / "text").string();
    std::ofstream(path, std::ios::binary) << longLine() + "\xff" + "да\n";
    say::Options options;
    options.textFile = path;
    testing::internal::CaptureStderr();
    const bool whole = say::readSounds(options).has_value();
    const std::string toldWhole = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    const bool inPieces = say::readText(options, 0).has_value();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(whole);
    EXPECT_FALSE(inPieces);
    EXPECT_NE(told.find("line 1"), std::string::npos) << told;
    EXPECT_EQ(told, toldWhole);
}

// Standard input from a pipe, written by a thread of its own while it is
// read, as long as it is in use.
class PipedInput {
public:
    explicit PipedInput(std::string text) : saved_(::dup(STDIN_FILENO))
    {
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        writer_ = std::thread([fd = ends[1], text = std::move(text)] {
            for (std::size_t at = 0; at < text.size();) {
                const ssize_t wrote = ::write(fd, text.data() + at, text.size() - at);
                if (wrote <= 0)
                    break;
                at += static_cast<std::size_t>(wrote);
            }
            ::close(fd);
        });
    }
    ~PipedInput()
    {
        // What is left unread is let go.
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
        if (writer_.joinable())
            writer_.join();
    }
    PipedInput(const PipedInput &) = delete;
    PipedInput &operator=(const PipedInput &) = delete;

private:
    int saved_;
    std::thread writer_;
};

// A text on a pipe, which cannot be read twice, read as it comes: whole
// when it ends within the codes asked for, else in pieces that are the same
// codes, read ahead; a line that is not text fails it either way.
TEST(say_text_feed_input, PipeIsWholeWhenShortElseInPieces)
{
    const TempFolder temp("say_text_feed");
    const std::string path = (temp.path() / "text").string();
    const std::string text = "привет\n" + longLine() + "\nда нет\n";
    std::ofstream(path, std::ios::binary) << text;
    say::Options fromFile;
    fromFile.textFile = path;
    const std::optional<std::u32string> whole = say::readSounds(fromFile);
    ASSERT_TRUE(whole);
    const say::Options options;
    for (const std::size_t within : {std::size_t{0}, whole->size() - 1, whole->size()}) {
        const bool kept = within >= whole->size();
        for (const bool bad : {false, true}) {
            const PipedInput input(bad ? text + "\xff\n" : text);
            testing::internal::CaptureStderr();
            say::TextFeed feed(options, std::nullopt);
            std::optional<std::u32string> read = feed.wholeWithin(within);
            EXPECT_EQ(read.has_value(), kept && !bad) << within << (bad ? ", bad" : "");
            std::u32string joined = read.value_or(U"");
            while (const auto piece = feed.next())
                joined += *piece;
            const std::string told = testing::internal::GetCapturedStderr();
            EXPECT_EQ(feed.failed(), bad) << within << told;
            EXPECT_EQ(told, bad ? "slogofon-say: line 4: not valid UTF-8 (byte 1)\n" : "") << within;
            if (!bad) {
                EXPECT_TRUE(joined == *whole) << within << ": not the codes of the text";
            }
        }
    }
}

// Lines spoken as they come on a pipe: a long one comes in pieces, each
// going on from the one before, and the next line does not.
TEST(say_line_feed, LongLineComesInPiecesThatGoOn)
{
    const std::string line = longLine();
    const say::Options options;
    const std::optional<std::u32string> wanted = say::soundsOfWords({line});
    ASSERT_TRUE(wanted);
    std::vector<std::pair<std::u32string, bool>> pieces;
    {
        // More than the pipe holds: written while the feed reads.
        const PipedInput input(line + "\nда\n");
        say::LineFeed feed(options);
        while (const auto piece = feed.awaitNext())
            pieces.emplace_back(*piece, feed.continues());
    }

    ASSERT_GE(pieces.size(), 3u);
    EXPECT_FALSE(pieces.front().second);
    std::u32string joined;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].second, i > 0) << "piece " << i;
        joined += pieces[i].first;
    }
    EXPECT_TRUE(joined == *wanted) << "not the codes of the line";
    EXPECT_EQ(pieces.back(), std::make_pair(std::u32string(U"да"), false));
}

} // namespace
