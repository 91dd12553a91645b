#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace say {

struct Options {
    bool codes = false;
    bool listVoices = false;
    bool verbose = false;                // --verbose, for --list-voices
    bool quiet = false;                  // -q: no sound, no progress
    bool latin = false;                  // --latin: Latin words in Russian letters
    std::optional<std::string> textFile; // -f; "-" is standard input
    std::optional<std::string> output;   // -w; "-" is standard output
    std::optional<std::string> type;     // -t
    std::optional<std::string> sounds;   // --sounds
    std::optional<std::string> voice;    // --voice
    std::optional<std::string> encoding; // --encoding, as iconv names it
    std::optional<int> intervalMs;       // -s: the time from one code to the next
    std::optional<int> amplitude;        // -a: percent of the recordings' level
    std::optional<int> rate;             // --rate of the -w file
    std::optional<int> channels;         // --channels of the -w file
    std::vector<std::string> words;      // TEXT; a lone "-" is standard input

    // Whether the text comes from a file or standard input rather than TEXT.
    bool readsInput() const { return words.empty() || (words.size() == 1 && words[0] == "-"); }
};

// The limits of -s, -a, --rate and --channels, as the help gives them.
inline constexpr int kFastestIntervalMs = 20;
inline constexpr int kSlowestIntervalMs = 10000;
inline constexpr int kLoudestAmplitude = 200;
inline constexpr int kLowestRate = 8000;
inline constexpr int kHighestRate = 192000;

// The options, or the exit status when the program is done with them
// (--help, --version, a bad command line, which is reported), as GNU
// programs read them: long options may be abbreviated and take =VALUE,
// short ones may be joined, "--" ends the options.
std::variant<Options, int> parseOptions(int argc, char **argv);

} // namespace say
