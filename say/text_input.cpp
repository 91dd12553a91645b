/*
 * Opens the input and gathers the sound codes of the text to say, from the words of the command
 * line or, through TextLines, from a file or standard input. readText does the reading, and
 * readSounds is the same with no limit on length. Codes collect in one string; once they pass the
 * limit and the input can be read again, they are counted, noted by kind and dropped, over and
 * over until the end.
 */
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
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace say {

namespace {

namespace texts = messages::say;

} // namespace

bool TextInput::fromStandardInput(const Options &options)
{
    return !options.textFile ? options.readsInput() : *options.textFile == "-";
}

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

// Standard input was not opened here, so it stays open, and TextFeed can still seek in it and read
// it again.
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
        // The Latin words are rewritten on decoded text in Normalization Form C, so this way needs
        // the decoding as a step of its own.
        const std::u32string text = convert::decodeUtf8(joined, &error);
        if (!error)
            return convert::soundCodesOf(convert::latinWordsInRussian(convert::toNfc(text)));
    }
    // The offset counts from 0 and the message from 1: a bad first byte is told as 1.
    tell(messages::Message(texts::argumentsNotUtf8, {std::to_string(error->offset + 1)}));
    return std::nullopt;
}

std::optional<std::u32string> readSounds(const Options &options)
{
    // No string can be longer than the largest size_t, so readText never starts counting and
    // `sounds` holds the whole text.
    std::optional<ReadText> read = readText(options, static_cast<std::size_t>(-1));
    if (!read)
        return std::nullopt;
    return std::move(read->sounds);
}

std::optional<off_t> TextInput::readAgainFrom(const Options &options)
{
    struct stat info {};
    if (fromStandardInput(options)) {
        const off_t start = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        // Being able to seek is not enough, the input must also be a regular file. The start is
        // the present position, which need not be 0.
        if (start < 0 || ::fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode))
            return std::nullopt;
        return start;
    }
    if (::stat(options.textFile->c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return 0;
}

std::optional<ReadText> readText(const Options &options, std::size_t longestKept)
{
    ReadText read;
    if (!options.readsInput()) {
        std::optional<std::u32string> sounds = soundsOfWords(options.words, options.latin);
        if (!sounds)
            return std::nullopt;
        read.sounds = std::move(*sounds);
        return read;
    }
    // Asked before TextLines reads anything, since reading moves the position of standard input.
    const std::optional<off_t> start = TextInput::readAgainFrom(options);
    // Each code heard, by its value: a long text has millions of codes and
    // only a few dozen kinds of them.
    std::vector<bool> heard;
    std::set<char32_t> beyond; // values past Unicode's
    bool counting = false;
    // True when the codes were taken and `sounds` emptied, which is what TextLines::next expects
    // of its callback. Counting starts when the size exceeds `longestKept`, so exactly that many
    // codes are still kept whole, and once started it goes on for every later call.
    const auto countOut = [&] {
        if (!counting && (!start || read.sounds.size() <= longestKept))
            return false;
        if (!counting)
            heard.resize(0x110000);
        counting = true;
        for (const char32_t code : read.sounds) {
            if (code < heard.size())
                heard[code] = true;
            else
                beyond.insert(code);
        }
        read.count += read.sounds.size();
        read.sounds.clear();
        return true;
    };
    try {
        bool valid = true;
        {
            TextLines lines(options);
            convert::SoundStream stream;
            bool spoken = false;
            // Lines are joined by spaces, those left out too.
            for (std::u32string_view joint; lines.next(stream, read.sounds, spoken, joint, countOut);) {
                joint = U" ";
                countOut();
            }
            (void)stream.finish(read.sounds);
            valid = !lines.anyInvalid();
        }
        // One bad line refuses the whole text, so codes of that line already counted do no harm.
        if (!valid)
            return std::nullopt;
    } catch (const InputError &error) {
        tell(messages::Message(texts::nameAndReason, {TextInput::nameOf(options), error.reason()}));
        return std::nullopt;
    }
    // Takes in the codes left since the last call, those of finish() too; false means the text was
    // kept whole.
    if (countOut()) {
        for (char32_t code = 0; code < heard.size(); ++code) {
            if (heard[code])
                read.distinct += code;
        }
        // These values all lie above the table's, so `distinct` stays in rising order: codes 5, 3,
        // 5 give a count of 3 and the kinds 3, 5.
        read.distinct.append(beyond.begin(), beyond.end());
        read.start = start;
    }
    return read;
}

} // namespace say
