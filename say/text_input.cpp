#include "text_input.h"

#include "report.h"
#include "text_lines.h"

#include "convert/latin_words.h"
#include "convert/nfc.h"
#include "convert/utf8.h"
#include "messages/say_texts.h"
#include "messages/system_reason.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace say {

namespace {

namespace texts = messages::say;

bool fromStandardInput(const Options &options)
{
    return !options.textFile ? options.readsInput() : *options.textFile == "-";
}

} // namespace

messages::Message TextInput::nameOf(const Options &options)
{
    return fromStandardInput(options) ? messages::Message(texts::standardInput) : messages::Message(*options.textFile);
}

TextInput::TextInput(const Options &options)
{
    if (fromStandardInput(options)) {
        fd_ = STDIN_FILENO;
        return;
    }
    lineLabel_ = *options.textFile + ": ";
    fd_ = ::open(options.textFile->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0)
        throw InputError(messages::systemReason(errno));
}

TextInput::~TextInput()
{
    if (fd_ != STDIN_FILENO)
        ::close(fd_);
}

std::optional<std::u32string> textOfWords(const std::vector<std::string> &words, bool latin)
{
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i)
        joined += (i == 0 ? "" : " ") + words[i];
    std::optional<convert::Utf8Error> error;
    std::u32string text = convert::decodeUtf8(joined, &error);
    if (!error)
        return latin ? convert::latinWordsInRussian(convert::toNfc(std::move(text))) : convert::toNfc(std::move(text));
    tell(messages::Message(texts::argumentsNotUtf8, {std::to_string(error->offset + 1)}));
    return std::nullopt;
}

std::optional<std::u32string> readText(const Options &options)
{
    if (!options.readsInput())
        return textOfWords(options.words, options.latin);
    try {
        std::u32string text;
        bool valid = true;
        {
            TextLines lines(options);
            for (std::optional<std::u32string> line; lines.next(line);) {
                if (lines.lineNumber() > 1)
                    text += U' ';
                if (line)
                    text += *line;
            }
            valid = !lines.anyInvalid();
        }
        if (!valid)
            return std::nullopt;
        return text;
    } catch (const InputError &error) {
        tell(messages::Message(texts::nameAndReason, {TextInput::nameOf(options), error.reason()}));
        return std::nullopt;
    }
}

} // namespace say
