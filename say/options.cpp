#include "options.h"

#include "exit_status.h"

#include <iostream>
#include <string_view>

namespace say {

namespace {

int usageError(const std::string &message)
{
    std::cerr << "slogofon-say: " << message << '\n';
    printUsage(std::cerr);
    return statusUsage;
}

} // namespace

void printUsage(std::ostream &out)
{
    out << "Usage: slogofon-say [OPTION...] [TEXT...]\n"
           "Reads TEXT aloud as the Слогофон window does: one recording every 300 ms, on\n"
           "two players in turn, and returns when the last one has ended. TEXT is the\n"
           "arguments joined by single spaces; without TEXT, standard input is read to its\n"
           "end, its lines joined by spaces. An empty text speaks nothing.\n"
           "\n"
           "  -f FILE        read the text from FILE (\"-\": standard input)\n"
           "  -w FILE.wav    render into FILE.wav instead (\"-\": standard output): 16-bit PCM, 44100 Hz, stereo\n"
           "  --sounds DIR   take the recordings from DIR (default: sounds/ here, else the installed ones)\n"
           "  --codes        print the sound string instead, one line of codes per line of input\n"
           "  --help         show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "Exit status: 0 when all went well, 1 when a recording or the output failed,\n"
           "2 for a bad command line or text, 130 when stopped by Ctrl+C.\n";
}

std::variant<Options, int> parseOptions(int argc, char **argv)
{
    Options options;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto valueOf = [&](std::optional<std::string> &target, std::string_view name,
                                 std::optional<std::string_view> inlined = {}) -> std::optional<int> {
            if (target)
                return usageError(std::string(name) + " given twice");
            if (inlined) {
                target = std::string(*inlined);
            } else if (i + 1 < argc) {
                target = argv[++i];
            } else {
                return usageError("option " + std::string(name) + " needs a value");
            }
            if (target->empty())
                return usageError("option " + std::string(name) + " needs a value");
            return std::nullopt;
        };
        std::optional<int> done;
        if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
            options.words.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--help") {
            printUsage(std::cout);
            return statusOk;
        } else if (arg == "--version") {
            std::cout << "slogofon-say " SLOGOFON_VERSION "\n";
            return statusOk;
        } else if (arg == "--codes") {
            options.codes = true;
        } else if (arg == "-f") {
            done = valueOf(options.textFile, "-f");
        } else if (arg == "-w") {
            done = valueOf(options.wavFile, "-w");
        } else if (arg == "--sounds") {
            done = valueOf(options.sounds, "--sounds");
        } else if (arg.starts_with("--sounds=")) {
            done = valueOf(options.sounds, "--sounds", arg.substr(9));
        } else {
            return usageError("unknown option " + std::string(arg));
        }
        if (done)
            return *done;
    }
    if (options.codes && options.wavFile)
        return usageError("--codes and -w cannot go together");
    if (options.textFile && !options.words.empty())
        return usageError("-f and TEXT cannot go together");
    return options;
}

} // namespace say
