#include "text_input.h"

#include "line_reader.h"
#include "report.h"

#include "convert/sound_stream.h"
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

template <typename Out> bool Utf8Lines::addTo(std::string_view line, std::size_t number, Out &out)
{
    const convert::SoundStream::Place before = stream_.place();
    const std::size_t size = out.size();
    const std::optional<convert::Utf8Error> error = stream_.add(line, out);
    if (!error)
        return true;
    stream_.goBack(before);
    out.resize(size);
    if (++invalid_ <= kInvalidLinesShown)
        tell(messages::Message(texts::lineNotUtf8, {label_, std::to_string(number),
                                                    std::to_string(error->offset - before.bytes() + 1)}));
    return false;
}

bool Utf8Lines::add(std::string_view line, std::size_t number, std::string &out) { return addTo(line, number, out); }
bool Utf8Lines::add(std::string_view line, std::size_t number, std::u32string &out) { return addTo(line, number, out); }

std::optional<std::u32string> soundsOfWords(const std::vector<std::string> &words)
{
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i)
        joined += (i == 0 ? "" : " ") + words[i];
    std::optional<convert::Utf8Error> error;
    std::u32string sounds = convert::soundCodesOf(joined, &error);
    if (!error)
        return sounds;
    tell(messages::Message(texts::argumentsNotUtf8, {std::to_string(error->offset + 1)}));
    return std::nullopt;
}

std::optional<std::u32string> readSounds(const Options &options)
{
    if (!options.readsInput())
        return soundsOfWords(options.words);
    try {
        const TextInput input(options);
        std::u32string sounds;
        bool valid = true;
        {
            Utf8Lines lines(input.lineLabel());
            LineReader reader(input.fd(), options.encoding, TextInput::nameOf(options));
            std::string_view line;
            while (reader.next(line)) {
                if (reader.lineNumber() > 1)
                    lines.add(" ", reader.lineNumber(), sounds);
                lines.add(line, reader.lineNumber(), sounds);
            }
            lines.finish(sounds);
            valid = !lines.anyInvalid();
        }
        if (!valid)
            return std::nullopt;
        return sounds;
    } catch (const InputError &error) {
        tell(messages::Message(texts::nameAndReason, {TextInput::nameOf(options), error.reason()}));
        return std::nullopt;
    }
}

} // namespace say
