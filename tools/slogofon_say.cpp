// slogofon-say: the program's conversion on the command line.

#include "convert/sound_string.h"
#include "convert/utf8.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int statusOk = 0;
constexpr int statusUsage = 2;

void printUsage(std::ostream &out)
{
    out << "Usage: slogofon-say --codes [TEXT...]\n"
           "Prints the sound string of TEXT: the codes of the recordings, in the order\n"
           "they are heard. Without TEXT, prints one line of codes for each line of\n"
           "standard input.\n"
           "\n"
           "  --codes    print the sound string\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n";
}

// The codes of one line, or nothing when the line is not UTF-8.
std::optional<std::string> codesOf(std::string_view line, std::size_t *badByte)
{
    std::optional<convert::Utf8Error> error;
    const std::u32string text = convert::decodeUtf8(line, &error);
    if (error) {
        *badByte = error->offset + 1;
        return std::nullopt;
    }
    return convert::encodeUtf8(convert::toSoundString(text));
}

int printCodesOfInput()
{
    int status = statusOk;
    std::string line;
    for (std::size_t number = 1; std::getline(std::cin, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t badByte = 0;
        if (const auto codes = codesOf(line, &badByte)) {
            std::cout << *codes << '\n';
        } else {
            std::cerr << "slogofon-say: line " << number << ": not valid UTF-8 (byte " << badByte << ")\n";
            status = statusUsage;
        }
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    bool codes = false;
    std::vector<std::string> words;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && arg == "--help") {
            printUsage(std::cout);
            return statusOk;
        } else if (!optionsEnd && arg == "--version") {
            std::cout << "slogofon-say " SLOGOFON_VERSION "\n";
            return statusOk;
        } else if (!optionsEnd && arg == "--codes") {
            codes = true;
        } else if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
            std::cerr << "slogofon-say: unknown option " << arg << '\n';
            printUsage(std::cerr);
            return statusUsage;
        } else {
            words.emplace_back(arg);
        }
    }
    if (!codes) {
        printUsage(std::cerr);
        return statusUsage;
    }
    if (words.empty())
        return printCodesOfInput();

    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : " ") + words[i];
    std::size_t badByte = 0;
    const auto sounds = codesOf(text, &badByte);
    if (!sounds) {
        std::cerr << "slogofon-say: TEXT: not valid UTF-8 (byte " << badByte << ")\n";
        return statusUsage;
    }
    std::cout << *sounds << '\n';
    return statusOk;
}
