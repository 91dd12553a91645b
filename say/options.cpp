#include "options.h"

#include "exit_status.h"
#include "output_format.h"
#include "report.h"

#include "messages/say_texts.h"
#include "messages/system_reason.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#include <getopt.h>

namespace say {

namespace {

namespace texts = messages::say;

enum LongOnly { kSounds = 256, kVoice, kListVoices, kCodes };

constexpr option kLongOptions[] = {
    {"file", required_argument, nullptr, 'f'},     {"write", required_argument, nullptr, 'w'},
    {"type", required_argument, nullptr, 't'},     {"sounds", required_argument, nullptr, kSounds},
    {"voice", required_argument, nullptr, kVoice}, {"list-voices", no_argument, nullptr, kListVoices},
    {"codes", no_argument, nullptr, kCodes},       {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},        {nullptr, 0, nullptr, 0},
};

// The GNU way: the reason in one line, then where to read more.
int usageError(const messages::Message &reason)
{
    tell(reason);
    std::cerr << localized(messages::Message(texts::tryHelp)) << '\n';
    return statusUsage;
}

// What the program prints and exits after, checked: a full disk is no success.
int printAndExit(const std::string &text)
{
    std::cout << text << std::flush;
    if (!std::cout) {
        const int error = errno;
        tell(messages::Message(texts::cannotWrite,
                               {messages::Message(texts::standardOutput), messages::systemReason(error)}));
        return statusFailed;
    }
    return statusOk;
}

// The option as the user wrote it, for messages: a short one by its letter
// (`letter`, when it is one of a group), a long one without its value.
std::string writtenOption(std::string_view arg, int letter)
{
    if (!arg.starts_with("--") && letter > 0 && letter < 256)
        return std::string{'-', static_cast<char>(letter)};
    return std::string(arg.substr(0, arg.find('=')));
}

} // namespace

std::variant<Options, int> parseOptions(int argc, char **argv)
{
    Options options;
    opterr = 0; // the messages are ours, in the user's language
    optind = 1;
    for (;;) {
        int longIndex = -1;
        const int option = getopt_long(argc, argv, ":f:w:t:hV", kLongOptions, &longIndex);
        if (option == -1)
            break;
        const auto set = [&](std::optional<std::string> &target) -> std::optional<int> {
            const std::string name = longIndex >= 0 ? std::string("--") + kLongOptions[longIndex].name
                                                    : std::string{'-', static_cast<char>(option)};
            if (target)
                return usageError(messages::Message(texts::givenTwice, {name}));
            if (*optarg == '\0')
                return usageError(messages::Message(texts::emptyValue, {name}));
            target = optarg;
            return std::nullopt;
        };
        std::optional<int> done;
        switch (option) {
        case 'f':
            done = set(options.textFile);
            break;
        case 'w':
            done = set(options.output);
            break;
        case 't':
            done = set(options.type);
            break;
        case kSounds:
            done = set(options.sounds);
            break;
        case kVoice:
            done = set(options.voice);
            break;
        case kListVoices:
            options.listVoices = true;
            break;
        case kCodes:
            options.codes = true;
            break;
        case 'h':
            return printAndExit(localized(messages::Message(texts::usage)));
        case 'V':
            return printAndExit(
                localized(messages::Message(texts::version, {std::string(SLOGOFON_VERSION)})) + "\n");
        case ':':
            return usageError(messages::Message(texts::needsValue, {writtenOption(argv[optind - 1], optopt)}));
        default: {
            // An option of a value that takes none, or one that is not known.
            const std::string_view arg = argv[optind - 1];
            if (arg.starts_with("--") && optopt != 0)
                return usageError(messages::Message(texts::takesNoValue, {writtenOption(arg, 0)}));
            return usageError(messages::Message(texts::unknownOption, {writtenOption(arg, optopt)}));
        }
        }
        if (done)
            return *done;
    }
    for (int i = optind; i < argc; ++i)
        options.words.emplace_back(argv[i]);

    if (options.codes && options.output)
        return usageError(messages::Message(texts::notTogether, {std::string("--codes"), std::string("-w")}));
    if (options.sounds && options.voice)
        return usageError(messages::Message(texts::notTogether, {std::string("--sounds"), std::string("--voice")}));
    if (options.textFile && !options.words.empty())
        return usageError(messages::Message(texts::notTogether, {std::string("-f"), std::string("TEXT")}));
    if (options.type && !options.output)
        return usageError(messages::Message(texts::typeWithoutOutput));
    if (options.type && !formatOfType(*options.type))
        return usageError(messages::Message(texts::unknownType, {*options.type, knownTypes()}));
    if (options.output && !options.type && !formatOfOutput(*options.output))
        return usageError(messages::Message(texts::unknownExtension, {*options.output, knownTypes()}));
    return options;
}

} // namespace say
