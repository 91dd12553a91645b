#include "text_input.h"

#include "line_reader.h"

#include "convert/utf8.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace say {

namespace {

std::string joinedWords(const std::vector<std::string> &words)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : " ") + words[i];
    return text;
}

bool fromStandardInput(const Options &options)
{
    return !options.textFile || *options.textFile == "-";
}

} // namespace

std::string TextInput::nameOf(const Options &options)
{
    return fromStandardInput(options) ? "standard input" : *options.textFile;
}

TextInput::TextInput(const Options &options) : name_(nameOf(options))
{
    if (fromStandardInput(options)) {
        fd_ = STDIN_FILENO;
        return;
    }
    lineLabel_ = name_ + ": ";
    fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throw InputError(std::strerror(errno));
}

TextInput::~TextInput()
{
    if (fd_ != STDIN_FILENO)
        ::close(fd_);
}

std::optional<std::u32string> Utf8Lines::decode(std::string_view line, std::size_t number)
{
    std::optional<convert::Utf8Error> error;
    std::u32string text = convert::decodeUtf8(line, &error);
    if (!error)
        return text;
    ++invalid_;
    std::cerr << "slogofon-say: " << label_;
    if (number > 0)
        std::cerr << "line " << number << ": ";
    std::cerr << "not valid UTF-8 (byte " << error->offset + 1 << ")\n";
    return std::nullopt;
}

std::optional<std::u32string> readText(const Options &options)
{
    if (!options.words.empty())
        return Utf8Lines("TEXT: ").decode(joinedWords(options.words), 0);
    try {
        const TextInput input(options);
        Utf8Lines lines(input.lineLabel());
        LineReader reader(input.fd());
        std::u32string text;
        std::string_view line;
        while (reader.next(line)) {
            if (reader.lineNumber() > 1)
                text += U' ';
            if (const auto decoded = lines.decode(line, reader.lineNumber()))
                text += *decoded;
        }
        if (lines.anyInvalid())
            return std::nullopt;
        return text;
    } catch (const InputError &error) {
        std::cerr << "slogofon-say: " << TextInput::nameOf(options) << ": " << error.what() << '\n';
        return std::nullopt;
    }
}

} // namespace say
