#include "text_lines.h"

#include "report.h"

#include "convert/latin_words.h"
#include "convert/utf8.h"
#include "messages/say_texts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace say {

namespace {

namespace texts = messages::say;

// A binary file given as text is named in a few lines, not hundreds.
constexpr std::size_t kInvalidLinesShown = 5;

bool isAscii(std::string_view bytes)
{
    // Eight bytes at a time: asked of every line.
    std::size_t i = 0;
    for (std::uint64_t word = 0; i + 8 <= bytes.size(); i += 8) {
        std::memcpy(&word, bytes.data() + i, 8);
        if ((word & 0x8080808080808080U) != 0)
            return false;
    }
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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
bool TextLines::nextTo(convert::SoundStream &stream, Out &codes, bool &spoken, std::u32string_view joint,
                       const WrittenOut &writtenOut)
{
    std::string_view piece;
    bool ends = false;
    if (!bytes_.nextPiece(piece, ends))
        return false;
    stream.add(joint, codes);
    spoken = true;
    const convert::SoundStream::Place before = stream.place();
    std::size_t lineStart = codes.size();
    // A long line comes in pieces; one encoding for all of it.
    const std::optional<std::size_t> encoding = encodingOf(piece);
    for (;;) {
        bool valid = true;
        if (!latin_ && !encoding) {
            // UTF-8, nearly every line: its bytes straight to the conversion.
            if (const std::optional<convert::Utf8Error> error = stream.add(piece, codes, !ends)) {
                nameInvalid(error->offset - before.bytes());
                valid = false;
            }
        } else if (std::optional<std::u32string> text = decode(piece, encoding)) {
            stream.add(latin_ ? convert::latinWordsInRussian(*text) : *text, codes);
        } else {
            valid = false;
        }
        if (!valid) {
            // Left out: what is still here of its codes, and the rest of it.
            stream.goBack(before);
            codes.resize(std::min(lineStart, codes.size()));
            spoken = false;
            while (!ends && bytes_.nextPiece(piece, ends)) {
            }
            return true;
        }
        if (ends)
            return true;
        // The codes of the pieces before are written out: none of them is kept back.
        if (writtenOut && writtenOut())
            lineStart = 0;
        bytes_.nextPiece(piece, ends);
    }
}

bool TextLines::next(convert::SoundStream &stream, std::u32string &codes, bool &spoken, std::u32string_view joint,
                     const WrittenOut &writtenOut)
{
    return nextTo(stream, codes, spoken, joint, writtenOut);
}

bool TextLines::next(convert::SoundStream &stream, convert::CodeBuffer &codes, bool &spoken,
                     std::u32string_view joint, const WrittenOut &writtenOut)
{
    return nextTo(stream, codes, spoken, joint, writtenOut);
}

} // namespace say
