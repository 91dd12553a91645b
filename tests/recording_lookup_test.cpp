#include "temp_folder.h"
#include "playback/recording_lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Suites are named after the program so that ctest -R recording_lookup selects them.
class recording_lookup : public ::testing::Test {
protected:
    recording_lookup() { fs::create_directories(folder_); }

    void makeFile(const fs::path &path) { std::ofstream(path) << "x"; }
    void makeFiles(const std::vector<std::string> &names)
    {
        for (const auto &name : names)
            makeFile(folder_ / name);
    }
    std::optional<fs::path> lookUp(const std::string &name) { return playback::recordingPath({folder_, name}); }

    const TempFolder temp_{"lookup"};
    const fs::path root_ = temp_.path();
    const fs::path folder_ = root_ / "sounds";
};

struct Match {
    std::string label;
    std::vector<std::string> files;
    std::string name;
    std::string found;
};

void PrintTo(const Match &match, std::ostream *out) { *out << match.label; }

class recording_lookup_names : public recording_lookup, public ::testing::WithParamInterface<Match> {};

TEST_P(recording_lookup_names, FindsTheFileOfTheName)
{
    makeFiles(GetParam().files);
    EXPECT_EQ(lookUp(GetParam().name), folder_ / GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Names, recording_lookup_names,
    ::testing::Values(
        Match{"exact", {"а.wav", "б.wav"}, "а.wav", "а.wav"},
        // Both cases present: the exact name wins either way.
        Match{"exact_capital_among_both", {"А.wav", "а.wav"}, "А.wav", "А.wav"},
        Match{"exact_small_among_both", {"А.wav", "а.wav"}, "а.wav", "а.wav"},
        Match{"capital_finds_small", {"а.wav"}, "А.wav", "а.wav"},
        Match{"small_finds_capital", {"Я.WAV"}, "я.wav", "Я.WAV"},
        Match{"yo", {"ё.wav"}, "Ё.wav", "ё.wav"},
        Match{"cyrillic_extra_range", {"ѐ.wav", "џ.wav"}, "Џ.wav", "џ.wav"},
        Match{"ukrainian_ghe", {"ґ.wav"}, "Ґ.wav", "ґ.wav"},
        Match{"latin", {"n.wav"}, "N.wav", "n.wav"},
        Match{"latin_accented", {"é.wav", "ž.wav", "ÿ.wav", "ł.wav"}, "É.wav", "é.wav"},
        Match{"latin_caron", {"é.wav", "ž.wav", "ÿ.wav", "ł.wav"}, "Ž.wav", "ž.wav"},
        Match{"latin_y_diaeresis", {"é.wav", "ž.wav", "ÿ.wav", "ł.wav"}, "Ÿ.wav", "ÿ.wav"},
        Match{"latin_stroke", {"é.wav", "ž.wav", "ÿ.wav", "ł.wav"}, "Ł.wav", "ł.wav"},
        Match{"times_is_no_capital", {"÷.wav"}, "×.wav", "×.wav"},
        Match{"romanian_comma_below", {"ș.wav"}, "Ș.wav", "ș.wav"},
        // Codes that cannot be file names, by their spelled-out names.
        Match{"tab_spelled_out", {"U+0009.wav"}, "\t.wav", "U+0009.wav"},
        Match{"slash_spelled_out", {"U+002F.wav"}, "/.wav", "U+002F.wav"},
        Match{"nul_spelled_out", {"U+0000.wav"}, std::string("\0.wav", 5), "U+0000.wav"},
        Match{"spelled_out_ignoring_case", {"u+000a.wav"}, "\n.wav", "u+000a.wav"},
        Match{"spelled_out_missing", {"\x7f.wav"}, "\x7f.wav", "U+007F.wav"},
        Match{"whole_name", {"шч.wav"}, "ШЧ.WAV", "шч.wav"},
        // Several candidates: the least in byte order, whatever the order on disk.
        Match{"least_of_several", {"б.wav", "Б.WAV", "Б.wav"}, "Б.Wav", "Б.WAV"},
        // Not UTF-8: ASCII letters still fold.
        Match{"not_utf8", {"\xff" "a.wav"}, "\xff" "A.wav", "\xff" "a.wav"},
        // A name that starts with dots is a file in the folder like any other.
        Match{"leading_dots", {"..wav"}, "..wav", "..wav"},
        // Nothing matches: the exact path, for the open to report.
        Match{"ye_is_not_yo", {"е.wav"}, "ё.wav", "ё.wav"},
        // Decomposed, as macOS and some archives write names: и with a breve
        // is й, е with a diaeresis ё; a capital too.
        Match{"decomposed_short_i", {"и\u0306.wav"}, "й.wav", "и\u0306.wav"},
        Match{"decomposed_capital_yo", {"Е\u0308.wav"}, "ё.wav", "Е\u0308.wav"},
        Match{"no_partial_match", {"а.wav.bak", "xа.wav"}, "а.wav", "а.wav"}));

TEST_F(recording_lookup, MatchesOnlyRegularFilesIgnoringCase)
{
    fs::create_directory(folder_ / "в.wav");
    EXPECT_EQ(lookUp("В.wav"), folder_ / "В.wav");

    makeFile(root_ / "target");
    fs::create_symlink(root_ / "target", folder_ / "г.wav");
    EXPECT_EQ(lookUp("Г.wav"), folder_ / "г.wav");
}

TEST_F(recording_lookup, LeavesAnExactEntryThatIsNoFileToTheOpen)
{
    // A link loop is not "missing": a case match must not hide it.
    fs::create_symlink("д.wav", folder_ / "д.wav");
    makeFile(folder_ / "Д.wav");
    EXPECT_EQ(lookUp("д.wav"), folder_ / "д.wav");
}

TEST_F(recording_lookup, MissingFolderGivesTheExactPath)
{
    EXPECT_EQ(playback::recordingPath({root_ / "none", "а.wav"}), root_ / "none" / "а.wav");
}

TEST_F(recording_lookup, NameThatIsNoPlainFileNameFindsNothing)
{
    // Each of these would be found if the name were taken as a path.
    fs::create_directories(folder_ / "sub");
    makeFile(folder_ / "sub" / "а.wav");
    makeFile(root_ / "outside.wav");
    makeFiles({"a.wav", "\x7f.wav"});

    const std::vector<std::string> unsafe = {
        "sub/а.wav", "SUB/А.wav", "../outside.wav", "/etc/passwd", "..", ".", "",
        std::string("a.wav\0.wav", 10), std::string("\0", 1), "a\n.wav", "\t\t.wav", "//.wav", "/.WAV", "\x7f",
    };
    for (const auto &name : unsafe)
        EXPECT_EQ(lookUp(name), std::nullopt) << "name: " << ::testing::PrintToString(name);
}

} // namespace
