#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace say {

struct Options {
    bool codes = false;
    bool listVoices = false;
    std::optional<std::string> textFile; // -f; "-" is standard input
    std::optional<std::string> output;   // -w; "-" is standard output
    std::optional<std::string> type;     // -t
    std::optional<std::string> sounds;   // --sounds
    std::optional<std::string> voice;    // --voice
    std::vector<std::string> words;      // TEXT; a lone "-" is standard input

    // Whether the text comes from a file or standard input rather than TEXT.
    bool readsInput() const { return words.empty() || (words.size() == 1 && words[0] == "-"); }
};

// The options, or the exit status when the program is done with them
// (--help, --version, a bad command line, which is reported), as GNU
// programs read them: long options may be abbreviated and take =VALUE,
// short ones may be joined, "--" ends the options.
std::variant<Options, int> parseOptions(int argc, char **argv);

} // namespace say
