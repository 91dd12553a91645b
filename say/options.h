#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace say {

struct Options {
    bool codes = false;
    std::optional<std::string> textFile; // -f
    std::optional<std::string> wavFile;  // -w
    std::optional<std::string> sounds;   // --sounds
    std::vector<std::string> words;
};

void printUsage(std::ostream &out);

// The options, or the exit status when the program is done with them
// (--help, --version, a bad command line, which is reported).
std::variant<Options, int> parseOptions(int argc, char **argv);

} // namespace say
