/*
 * Turns the command line into an Options, or into the status to exit with at once: after the help
 * or the version, or after an error that has been told. One table, kOptionRows, feeds both
 * getopt_long, by way of GetoptTable, and the help text. parseOptions takes the options one by
 * one, then the words, and last checks the combinations, where the later checks rely on the
 * earlier ones. It works through getopt's global variables, so two threads must not parse at the
 * same time.
 */
#include "options.h"

#include "exit_status.h"
#include "output_format.h"
#include "report.h"
#include "text_encoding.h"

#include "messages/say_texts.h"
#include "messages/system_reason.h"
#include "playback/tick.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#include <getopt.h>

namespace say {

namespace {

namespace texts = messages::say;

// Keys of the options that have no short letter. They start at 256, above the letters, so `key <
// 256` tells whether there is a letter to show, and the two kinds cannot meet in one switch.
enum LongOnly { kSounds = 256, kVoice, kListVoices, kVerbose, kCodes, kEncoding, kRate, kChannels, kLatin };

// One option: its getopt row and its line of the help, side by side, so
// that neither can drift from the other.
struct OptionRow {
    const char *name;
    int key;                   // the short letter, or a LongOnly
    const messages::Text *value; // what its value is called; none for a switch
    messages::Text help;
};

// The help lists the options in this order. A new row also needs its case in parseOptions, and one
// in helpArguments if its help has places to fill.
constexpr OptionRow kOptionRows[] = {
    {"file", 'f', &texts::valueFile, texts::helpFile},
    {"write", 'w', &texts::valueFile, texts::helpWrite},
    {"type", 't', &texts::valueType, texts::helpType},
    {"rate", kRate, &texts::valueRate, texts::helpRate},
    {"channels", kChannels, &texts::valueCount, texts::helpChannels},
    {"sounds", kSounds, &texts::valueFolder, texts::helpSounds},
    {"voice", kVoice, &texts::valueName, texts::helpVoice},
    {"list-voices", kListVoices, nullptr, texts::helpListVoices},
    {"verbose", kVerbose, nullptr, texts::helpVerbose},
    {"speed", 's', &texts::valueMs, texts::helpSpeed},
    {"amplitude", 'a', &texts::valueLevel, texts::helpAmplitude},
    {"quiet", 'q', nullptr, texts::helpQuiet},
    {"encoding", kEncoding, &texts::valueName, texts::helpEncoding},
    {"latin", kLatin, nullptr, texts::helpLatin},
    {"codes", kCodes, nullptr, texts::helpCodes},
    {"help", 'h', nullptr, texts::helpHelp},
    {"version", 'V', nullptr, texts::helpVersion},
};
constexpr std::size_t kOptionCount = std::size(kOptionRows);

// getopt_long's rows and letters, from the table.
struct GetoptTable {
    // One row more than there are options: getopt_long ends at a row of zeros.
    option rows[kOptionCount + 1]{};
    // Room for the leading colon, at most a letter and a colon for each row, and the closing zero:
    // 2 * 17 + 2 = 36.
    char letters[2 * kOptionCount + 2]{};

    // The letters come out as ":f:w:t:s:a:qhV", where a colon after a letter says that it takes a
    // value.
    GetoptTable()
    {
        std::size_t letter = 0;
        letters[letter++] = ':'; // a missing value is told apart from an unknown option
        for (std::size_t i = 0; i < kOptionCount; ++i) {
            const OptionRow &row = kOptionRows[i];
            // With a null flag, getopt_long returns the key itself, so -f and --file reach the
            // same case.
            rows[i] = {row.name, row.value ? required_argument : no_argument, nullptr, row.key};
            if (row.key < 256) {
                letters[letter++] = static_cast<char>(row.key);
                if (row.value)
                    letters[letter++] = ':';
            }
        }
    }
};

// What fills the places of an option's help.
std::vector<messages::Message> helpArguments(int key)
{
    switch (key) {
    case 'w':
        return {knownExtensions()};
    case 't':
        return {knownTypes()};
    case kRate:
        return {std::to_string(kLowestRate), std::to_string(kHighestRate)};
    case 's':
        return {std::to_string(playback::kTickInterval.count()), std::to_string(kFastestIntervalMs),
                std::to_string(kSlowestIntervalMs)};
    case 'a':
        return {std::to_string(kLoudestAmplitude)};
    default:
        return {};
    }
}

// Characters, not bytes: the value names may be Cyrillic.
std::size_t shownWidth(std::string_view text)
{
    // In UTF-8 the bytes of a character after its first have the form 10xxxxxx, so the others are
    // counted: "é" is C3 A9 and has width 1.
    std::size_t width = 0;
    for (const char c : text)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return width;
}

// The help in the user's language: the head, a line for each row (its
// help's further lines indented under the first), the end.
std::string helpText()
{
    constexpr std::size_t kHelpColumn = 23;
    std::string text =
        localized(messages::Message(texts::usage, {messages::Message(std::to_string(playback::kTickInterval.count()))})) +
        "\n";
    for (const OptionRow &row : kOptionRows) {
        // Both beginnings are six columns wide, so the long names line up with or without a
        // letter.
        std::string left = row.key < 256 ? std::string("  -") + static_cast<char>(row.key) + ", " : "      ";
        left += "--";
        left += row.name;
        if (row.value) {
            left += '=';
            left += localized(messages::Message(*row.value));
        }
        const std::size_t width = shownWidth(left);
        // "  -q, --quiet" is 13 wide and gets 10 spaces, which puts its help at column 23. A left
        // part of 22 or more gets a single space, so a wide one pushes its help to the right
        // instead of running into it.
        left += std::string(width < kHelpColumn - 1 ? kHelpColumn - width : 1, ' ');
        std::string help = localized(messages::Message(row.help, helpArguments(row.key)));
        // Each search starts just after the line feed found before and passes over the spaces put
        // there, so the loop ends. Further lines stand at column 25, two deeper than the first.
        for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
            help.insert(at + 1, std::string(kHelpColumn + 2, ' '));
        text += left + help + "\n";
    }
    return text + "\n" + localized(messages::Message(texts::usageEnd));
}

// The GNU way: the reason in one line, then where to read more.
int usageError(const messages::Message &reason)
{
    // The status is returned so that a caller can tell the error and leave in one statement; it
    // fits both std::optional<int> and the variant of parseOptions.
    tell(reason);
    std::cerr << localized(messages::Message(texts::tryHelp)) << '\n';
    return statusUsage;
}

// What the program prints and exits after, checked: a full disk is no success.
int printAndExit(const std::string &text)
{
    // Flushed now, since output still buffered would fail only at exit, when the status has been
    // chosen.
    std::cout << text << std::flush;
    if (!std::cout) {
        // Kept before the calls that build and tell the message, which may change errno.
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
    // "-qw" with the letter w gives "-w", and "--rate=9" gives "--rate". Keys from 256 up are no
    // letters.
    if (!arg.starts_with("--") && letter > 0 && letter < 256)
        return std::string{'-', static_cast<char>(letter)};
    return std::string(arg.substr(0, arg.find('=')));
}

// A whole number from `lowest` to `highest`, or the exit status of a usage error.
std::optional<int> wholeNumber(const std::string &name, const char *value, int lowest, int highest,
                               std::optional<int> &target)
{
    int number = 0;
    const char *end = value + std::strlen(value);
    // from_chars takes no leading space or plus sign, and reports an empty text or a number too
    // large for an int as failed. It stops at the first character that is no digit, so "12ms" is
    // refused by `stop != end` rather than read as 12. The target is set only once all of this has
    // passed.
    const auto [stop, failed] = std::from_chars(value, end, number);
    if (failed != std::errc() || stop != end || number < lowest || number > highest)
        return usageError(messages::Message(
            texts::notInRange, {name, std::to_string(lowest), std::to_string(highest), std::string(value)}));
    target = number;
    return std::nullopt;
}

bool encodingKnown(const std::string &name)
{
    try {
        // Made only to see whether the constructor throws, so that a wrong name is a usage error
        // before any text is read.
        const TextEncoding encoding(name);
        return true;
    } catch (const messages::Error &) {
        return false;
    }
}

} // namespace

std::variant<Options, int> parseOptions(int argc, char **argv)
{
    static const GetoptTable table;
    Options options;
    opterr = 0; // the messages are ours, in the user's language
    optind = 1;
    for (;;) {
        int longIndex = -1;
        const int option = getopt_long(argc, argv, table.letters, table.rows, &longIndex);
        if (option == -1)
            break;
        // longIndex stays -1 for a short option. A long one is named from the table, so a
        // shortened "--enc" is reported as "--encoding".
        const std::string name = longIndex >= 0 ? std::string("--") + table.rows[longIndex].name
                                                : std::string{'-', static_cast<char>(option)};
        // Stores a text value once. Nothing returned means go on; a number is the exit status of
        // an error already told. The short and the long form share a target, so "-f a --file b" is
        // refused as given twice.
        const auto set = [&](std::optional<std::string> &target) -> std::optional<int> {
            if (target)
                return usageError(messages::Message(texts::givenTwice, {name}));
            if (*optarg == '\0')
                return usageError(messages::Message(texts::emptyValue, {name}));
            target = optarg;
            return std::nullopt;
        };
        const auto setNumber = [&](std::optional<int> &target, int lowest, int highest) -> std::optional<int> {
            if (target)
                return usageError(messages::Message(texts::givenTwice, {name}));
            return wholeNumber(name, optarg, lowest, highest, target);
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
        case kRate:
            done = setNumber(options.rate, kLowestRate, kHighestRate);
            break;
        case kChannels:
            done = setNumber(options.channels, 1, 2);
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
        case kVerbose:
            options.verbose = true;
            break;
        case 's':
            done = setNumber(options.intervalMs, kFastestIntervalMs, kSlowestIntervalMs);
            break;
        case 'a':
            done = setNumber(options.amplitude, 0, kLoudestAmplitude);
            break;
        case 'q':
            options.quiet = true;
            break;
        case kEncoding:
            done = set(options.encoding);
            // Looked up only when set() took the value: after an empty one there is nothing in
            // options.encoding to dereference, and after a repeated one a second message could
            // follow the first.
            if (!done && !encodingKnown(*options.encoding))
                done = usageError(messages::Message(texts::unknownEncoding, {*options.encoding}));
            break;
        case kLatin:
            options.latin = true;
            break;
        case kCodes:
            options.codes = true;
            break;
        case 'h':
            // Leaves from inside the loop, so later options are not looked at and the combinations
            // below are not checked: "--codes -w x --help" prints the help. An error in an option
            // before it is still told first.
            return printAndExit(helpText());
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
    // By default getopt_long moves the words behind the options and keeps their order, so "a -q b"
    // leaves a and b here.
    for (int i = optind; i < argc; ++i)
        options.words.emplace_back(argv[i]);

    // Combinations are checked once all options are in, so their order on the command line makes
    // no difference. Only the first rule broken is told.
    if (options.codes && options.output)
        return usageError(messages::Message(texts::notTogether, {std::string("--codes"), std::string("-w")}));
    if (options.sounds && options.voice)
        return usageError(messages::Message(texts::notTogether, {std::string("--sounds"), std::string("--voice")}));
    if (options.textFile && !options.words.empty())
        return usageError(messages::Message(texts::notTogether, {std::string("-f"), std::string("TEXT")}));
    if (options.type && !options.output)
        return usageError(messages::Message(texts::typeWithoutOutput));
    for (const auto &[given, name] : {std::pair{options.rate.has_value(), "--rate"},
                                      std::pair{options.channels.has_value(), "--channels"}}) {
        if (given && !options.output)
            return usageError(messages::Message(texts::forOutputOnly, {std::string(name)}));
    }
    if (options.type && !formatOfType(*options.type))
        return usageError(messages::Message(texts::unknownType, {*options.type, knownTypes()}));
    // The file name has to name a format only when no type is given; with --type its extension is
    // not looked at.
    if (options.output && !options.type && !formatOfOutput(*options.output))
        return usageError(
            messages::Message(texts::unknownExtension, {*options.output, knownTypes(), knownExtensions(", ")}));
    if (options.rate) {
        // Not null here: a rate without an output was refused above, and so was a type or an
        // extension that names no format. This check has to stay below those, or the pointer may
        // be null when it is used.
        const OutputFormat *format = options.type ? formatOfType(*options.type) : formatOfOutput(*options.output);
        if (!format->takes(*options.rate))
            return usageError(messages::Message(texts::rateNotOfType, {std::string(format->type), ratesOf(*format),
                                                                       std::to_string(*options.rate)}));
    }
    return options;
}

} // namespace say
