#include "text_lines.h"

#include "report.h"

#include "convert/latin_words.h"
#include "convert/utf8.h"
#include "messages/say_texts.h"

#include <algorithm>

namespace say {

namespace {

namespace texts = messages::say;

// A binary file given as text is named in a few lines, not hundreds.
constexpr std::size_t kInvalidLinesShown = 5;

bool isAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

TextLines::TextLines(const Options &options)
    : input_(options), name_(TextInput::nameOf(options)), bytes_(input_.fd(), options.encoding, name_),
      latin_(options.latin)
{
    if (!options.encoding)
        guess_.emplace();
}

TextLines::~TextLines()
{
    if (invalid_ > kInvalidLinesShown)
        tell(messages::Message(texts::moreLinesNotUtf8,
                               {input_.lineLabel(), std::to_string(invalid_ - kInvalidLinesShown)}));
}

void TextLines::named(const messages::Message &message)
{
    if (++invalid_ <= kInvalidLinesShown)
        tell(message);
}

bool TextLines::next(std::optional<std::u32string> &text)
{
    std::string_view line;
    if (!bytes_.next(line))
        return false;
    text = decode(line);
    if (text && latin_)
        *text = convert::latinWordsInRussian(*text);
    return true;
}

std::optional<std::size_t> TextLines::encodingOf(std::string_view line)
{
    std::optional<std::size_t> encoding;
    // Told from the text only where UTF-8 is not the only way to read it.
    if (guess_ && !bytes_.encoding() && !isAscii(line)) {
        try {
            encoding = guess_->choose(line, bytes_.ahead());
        } catch (const messages::Error &unknown) {
            throw InputError(unknown.message());
        }
    }
    if (encoding && told_ != encoding) {
        told_ = encoding;
        tell(messages::Message(texts::encodingTaken, {name_, std::string(kSingleByteEncodings[*encoding])}));
    }
    return encoding;
}

void TextLines::nameInvalid(std::size_t offset)
{
    const std::string number = std::to_string(bytes_.lineNumber());
    if (const TextEncoding *from = bytes_.encoding())
        named(messages::Message(texts::lineNotInEncoding, {input_.lineLabel(), number, from->name()}));
    else
        named(messages::Message(texts::lineNotUtf8, {input_.lineLabel(), number, std::to_string(offset + 1)}));
}

std::optional<std::u32string> TextLines::decode(std::string_view line) { return decode(line, encodingOf(line)); }

std::optional<std::u32string> TextLines::decode(std::string_view line, std::optional<std::size_t> encoding)
{
    if (encoding)
        return nfc_(guess_->decode(line, *encoding));
    std::optional<convert::Utf8Error> error;
    std::u32string text = convert::decodeUtf8(line, &error);
    if (!error)
        return nfc_(std::move(text));
    nameInvalid(error->offset);
    return std::nullopt;
}

template <typename Out>
bool TextLines::nextTo(convert::SoundStream &stream, Out &codes, bool &spoken, std::u32string_view joint)
{
    std::string_view line;
    if (!bytes_.next(line))
        return false;
    stream.add(joint, codes);
    spoken = true;
    const std::optional<std::size_t> encoding = encodingOf(line);
    // UTF-8, nearly every line: its bytes straight to the conversion.
    if (!latin_ && !encoding) {
        const convert::SoundStream::Place before = stream.place();
        const std::size_t size = codes.size();
        if (const std::optional<convert::Utf8Error> error = stream.add(line, codes)) {
            stream.goBack(before);
            codes.resize(size);
            nameInvalid(error->offset - before.bytes());
            spoken = false;
        }
        return true;
    }
    std::optional<std::u32string> text = decode(line, encoding);
    if (text && latin_)
        text = convert::latinWordsInRussian(*text);
    if (text)
        stream.add(*text, codes);
    spoken = text.has_value();
    return true;
}

bool TextLines::next(convert::SoundStream &stream, std::string &codes, bool &spoken, std::u32string_view joint)
{
    return nextTo(stream, codes, spoken, joint);
}

bool TextLines::next(convert::SoundStream &stream, std::u32string &codes, bool &spoken, std::u32string_view joint)
{
    return nextTo(stream, codes, spoken, joint);
}

} // namespace say
