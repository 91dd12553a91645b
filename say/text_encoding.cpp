/*
 * Tells which encoding a text is in and turns it into UTF-8 through iconv. The free functions
 * judge bytes by their mark, by their form as UTF-8 or by uchardet's guess. TextEncoding carries
 * iconv's state and a cut character from block to block, so one object serves one input, in order,
 * ended by a call with `last` set.
 */
#include "text_encoding.h"

#include "convert/utf8.h"
#include "messages/say_texts.h"

#include <cerrno>
#include <cstdint>

#include <iconv.h>
#include <uchardet/uchardet.h>

namespace say {

namespace {

// iconv_open's failure, (iconv_t) -1, compared as a number.
bool isConverter(iconv_t converter)
{
    return reinterpret_cast<std::intptr_t>(converter) != -1;
}

} // namespace

TextEncoding::TextEncoding(const std::string &name) : name_(name), converter_(::iconv_open("UTF-8", name.c_str()))
{
    // A throw here skips the destructor, so iconv_close does not get the failed value.
    if (!isConverter(static_cast<iconv_t>(converter_)))
        throw messages::Error(messages::Message(messages::say::unknownEncoding, {name}));
}

TextEncoding::~TextEncoding()
{
    ::iconv_close(static_cast<iconv_t>(converter_));
}

void TextEncoding::decode(std::string_view bytes, bool last, std::string &out)
{
    std::string in = cut_ + std::string(bytes);
    cut_.clear();
    char *from = in.data();
    std::size_t left = in.size();
    char buffer[1 << 14];
    while (left > 0) {
        char *to = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = ::iconv(static_cast<iconv_t>(converter_), &from, &left, &to, &room);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        // Success has used up the input; a full buffer (E2BIG) leaves `from` and `left` at the
        // rest for the next round.
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        if (errno == EINVAL && !last) {
            // In UTF-16LE, 41 00 42 gives A and holds 42 back; a next block starting with 00 makes
            // it B.
            cut_.assign(from, left);
            return;
        }
        // Not of the encoding (or cut by the end of the input): kept as it is.
        out += *from++;
        --left;
    }
}

std::optional<std::string> encodingByMark(std::string_view start)
{
    // UTF-32's little-endian mark starts as UTF-16's does: looked for first.
    if (start.starts_with(std::string_view("\xFF\xFE\x00\x00", 4)))
        return "UTF-32";
    if (start.starts_with(std::string_view("\x00\x00\xFE\xFF", 4)))
        return "UTF-32";
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF"))
        return "UTF-16";
    return std::nullopt;
}

bool looksLikeUtf8(std::string_view bytes)
{
    std::optional<convert::Utf8Error> error;
    convert::decodeUtf8(bytes, &error);
    if (!error)
        return true;
    // A character cut by the end of the block is no error: its end comes next.
    const std::string_view tail = bytes.substr(error->offset);
    const auto lead = static_cast<unsigned char>(tail.front());
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    // E2 82 at the end has a lead for 3 bytes but only 2 are there: cut, so accepted. With all its
    // bytes present, the character itself is wrong. Leads above F4 got length 3 just before and
    // are refused here.
    if (length == 0 || lead > 0xF4 || tail.size() >= length)
        return false;
    for (const char c : tail.substr(1)) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            return false;
    }
    return true;
}

std::optional<std::string> detectedEncoding(std::string_view bytes)
{
    const uchardet_t detector = uchardet_new();
    uchardet_handle_data(detector, bytes.data(), bytes.size());
    uchardet_data_end(detector);
    // Copied, since the detector owns the characters and is deleted next.
    std::string name = uchardet_get_charset(detector);
    uchardet_delete(detector);
    if (name.empty())
        return std::nullopt;
    return name;
}

} // namespace say
