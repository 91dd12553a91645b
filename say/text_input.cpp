#include "text_input.h"

#include "report.h"
#include "text_lines.h"

#include "convert/latin_words.h"
#include "convert/nfc.h"
#include "convert/sound_stream.h"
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

std::optional<std::u32string> soundsOfWords(const std::vector<std::string> &words, bool latin)
{
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i)
        joined += (i == 0 ? "" : " ") + words[i];
    std::optional<convert::Utf8Error> error;
    if (!latin) {
        std::u32string sounds = convert::soundCodesOf(joined, &error);
        if (!error)
            return sounds;
    } else {
        const std::u32string text = convert::decodeUtf8(joined, &error);
        if (!error)
            return convert::soundCodesOf(convert::latinWordsInRussian(convert::toNfc(text)));
    }
    tell(messages::Message(texts::argumentsNotUtf8, {std::to_string(error->offset + 1)}));
    return std::nullopt;
}

std::optional<std::u32string> readSounds(const Options &options)
{
    if (!options.readsInput())
        return soundsOfWords(options.words, options.latin);
    try {
        std::u32string sounds;
        bool valid = true;
        {
            TextLines lines(options);
            convert::SoundStream stream;
            bool spoken = false;
            // Lines are joined by spaces, those left out too.
            for (std::u32string_view joint; lines.next(stream, sounds, spoken, joint);)
                joint = U" ";
            (void)stream.finish(sounds);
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
