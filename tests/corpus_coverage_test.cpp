// Real Russian text (tools/make-corpus) said with each default set: the
// share of its codes that find no recording stays within 0.01 %, and no
// punctuation or space mark is ever among them.
#include "convert/sound_string.h"
#include "convert/utf8.h"
#include "playback/recording_lookup.h"
#include "playback/sound_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The sets to try: SLOGOFON_SOUND_SETS (folders separated by ";") or the two
// that ship.
std::vector<fs::path> soundSets()
{
    // The variable replaces the shipped sets altogether. Set but empty, it gives no folders, and
    // the loop over the sets then has nothing to check.
    if (const char *sets = std::getenv("SLOGOFON_SOUND_SETS")) {
        std::vector<fs::path> folders;
        std::stringstream list(sets);
        for (std::string folder; std::getline(list, folder, ';');)
            folders.emplace_back(folder);
        return folders;
    }
    return {fs::path(SLOGOFON_SOURCE_DIR) / "data/sounds", fs::path(SLOGOFON_SOURCE_DIR) / "data/voices/espeak/sounds"};
}

// Punctuation, spaces and the marks of ordinary typing: ASCII, Latin-1's
// signs and the General Punctuation block.
bool isPunctuationOrSpace(char32_t c)
{
    // ASCII is tested by exclusion, so control characters such as a tab count as marks too. The
    // no-break space (U+00A0) and the em dash (U+2014) come in through the ranges below.
    const bool ascii = c < 0x80 && !(c >= U'0' && c <= U'9') && !(c >= U'A' && c <= U'Z') && !(c >= U'a' && c <= U'z');
    return ascii || (c >= 0xA0 && c <= 0xBF) || (c >= 0x2000 && c <= 0x206F);
}

// Tallies for one folder. Codes are counted at each occurrence, and the counts in `missed` add up
// to `missing`; a line with several misses adds just one to `linesWithAMiss`.
struct Coverage {
    size_t codes = 0;
    size_t missing = 0;
    size_t lines = 0;
    size_t linesWithAMiss = 0;
    std::map<char32_t, size_t> missed;
};

Coverage coverageOf(const std::vector<std::u32string> &lines, const fs::path &folder)
{
    Coverage coverage;
    // Remembers the answer for each distinct code, so that the disk is not asked again at every
    // occurrence in a text of over a million characters.
    std::map<char32_t, bool> found;
    for (const auto &line : lines) {
        bool lineMissed = false;
        for (const char32_t code : convert::toSoundString(line)) {
            auto known = found.find(code);
            if (known == found.end()) {
                const std::string name = convert::encodeUtf8(std::u32string(1, code));
                const auto path = playback::recordingPath(playback::soundFileOf(name, folder));
                std::error_code error;
                // A code is found only when it has a path and a regular file stands there. With
                // the error_code overload a failed lookup counts as a miss instead of throwing.
                known = found.emplace(code, path && fs::is_regular_file(*path, error)).first;
            }
            ++coverage.codes;
            if (!known->second) {
                ++coverage.missing;
                ++coverage.missed[code];
                lineMissed = true;
            }
        }
        ++coverage.lines;
        coverage.linesWithAMiss += lineMissed ? 1 : 0;
    }
    return coverage;
}

TEST(corpus_coverage, RealTextFindsARecordingForAlmostEveryCode)
{
    const char *corpus = std::getenv("SLOGOFON_CORPUS");
    // Without a corpus the test fails rather than skips, and it must end here, since a null name
    // cannot be given to the stream.
    ASSERT_NE(corpus, nullptr) << "SLOGOFON_CORPUS names the text of tools/make-corpus";
    std::ifstream in(corpus, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << corpus;
    std::vector<std::u32string> lines;
    size_t characters = 0;
    for (std::string line; std::getline(in, line);) {
        std::optional<convert::Utf8Error> error;
        lines.push_back(convert::decodeUtf8(line, &error));
        // The line is already in the list, so its size is the number of the faulty line, counted
        // from 1.
        ASSERT_FALSE(error) << "line " << lines.size() << " is not UTF-8";
        characters += lines.back().size();
    }
    // In a small text single misses would decide the result: one in 5,000 codes is already 0.02 %.
    ASSERT_GT(characters, 1'000'000U) << "the corpus is too small to tell anything";

    for (const fs::path &folder : soundSets()) {
        const Coverage coverage = coverageOf(lines, folder);
        std::vector<std::pair<size_t, char32_t>> worst;
        for (const auto &[code, count] : coverage.missed)
            worst.emplace_back(count, code);
        // Sorting through reverse iterators puts the largest count first; equal counts go by the
        // higher code point.
        std::sort(worst.rbegin(), worst.rend());
        std::ostringstream missed;
        for (const auto &[count, code] : worst)
            missed << " U+" << std::hex << std::uppercase << unsigned(code) << std::dec << " x" << count;
        const double share = 100.0 * double(coverage.missing) / double(coverage.codes);
        std::cout << folder.string() << ": " << coverage.codes << " codes of " << coverage.lines << " lines, "
                  << coverage.missing << " without a recording (" << share << " %), " << coverage.linesWithAMiss
                  << " lines with a miss;" << (worst.empty() ? " none" : missed.str()) << '\n';

        // The share is in percent, so 1,000,000 codes may have 100 misses at most.
        EXPECT_LE(share, 0.01) << folder << ":" << missed.str();
        // Marks are checked one by one, because a rare one without a recording could hide within
        // the permitted share.
        for (const auto &[count, code] : worst)
            EXPECT_FALSE(isPunctuationOrSpace(code))
                << folder << ": no recording for the mark U+" << std::hex << unsigned(code) << ", " << std::dec << count << " times";
    }
}

} // namespace
