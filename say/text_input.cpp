#include "text_input.h"

#include "convert/latin_words.h"

#include "line_reader.h"
#include "report.h"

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

// A binary file given as text is named in a few lines, not hundreds.
constexpr std::size_t kInvalidLinesShown = 5;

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

Utf8Lines::~Utf8Lines()
{
    if (invalid_ > kInvalidLinesShown)
        tell(messages::Message(texts::moreLinesNotUtf8, {label_, std::to_string(invalid_ - kInvalidLinesShown)}));
}

std::optional<std::u32string> Utf8Lines::decode(std::string_view line, std::size_t number)
{
    std::optional<convert::Utf8Error> error;
    std::u32string text = convert::decodeUtf8(line, &error);
    if (!error)
        return latin_ ? convert::latinWordsInRussian(nfc_(std::move(text))) : nfc_(std::move(text));
    if (++invalid_ <= kInvalidLinesShown)
        tell(messages::Message(texts::lineNotUtf8,
                               {label_, std::to_string(number), std::to_string(error->offset + 1)}));
    return std::nullopt;
}

std::optional<std::u32string> textOfWords(const Options &options)
{
    const std::vector<std::string> &words = options.words;
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i)
        joined += (i == 0 ? "" : " ") + words[i];
    std::optional<convert::Utf8Error> error;
    std::u32string text = convert::decodeUtf8(joined, &error);
    if (!error)
        return options.latin ? convert::latinWordsInRussian(convert::toNfc(std::move(text))) : convert::toNfc(std::move(text));
    tell(messages::Message(texts::argumentsNotUtf8, {std::to_string(error->offset + 1)}));
    return std::nullopt;
}

std::optional<std::u32string> readText(const Options &options)
{
    if (!options.readsInput())
        return textOfWords(options);
    try {
        const TextInput input(options);
        std::u32string text;
        bool valid = true;
        {
            Utf8Lines lines(input.lineLabel(), options);
            LineReader reader(input.fd(), options.encoding, TextInput::nameOf(options));
            std::string_view line;
            while (reader.next(line)) {
                if (reader.lineNumber() > 1)
                    text += U' ';
                if (const auto decoded = lines.decode(line, reader.lineNumber()))
                    text += *decoded;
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
