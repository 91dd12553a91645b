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

std::optional<std::u32string> TextLines::decode(std::string_view line)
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
    if (encoding) {
        if (told_ != encoding) {
            told_ = encoding;
            tell(messages::Message(texts::encodingTaken, {name_, std::string(kSingleByteEncodings[*encoding])}));
        }
        return nfc_(guess_->decode(line, *encoding));
    }
    std::optional<convert::Utf8Error> error;
    std::u32string text = convert::decodeUtf8(line, &error);
    if (!error)
        return nfc_(std::move(text));
    const std::string number = std::to_string(bytes_.lineNumber());
    if (const TextEncoding *from = bytes_.encoding())
        named(messages::Message(texts::lineNotInEncoding, {input_.lineLabel(), number, from->name()}));
    else
        named(messages::Message(texts::lineNotUtf8, {input_.lineLabel(), number, std::to_string(error->offset + 1)}));
    return std::nullopt;
}

} // namespace say
