/*
 * Settles the encoding name iconv is given and turns blocks of bytes into UTF-8 with it. The free
 * functions look only at a name or a text's first bytes, while a TextEncoding owns an open
 * converter and, in cut_, the tail of a block that ended inside a character. One object must
 * therefore get a text's blocks in order, the final one with `last` set.
 */
#include "text_encoding.h"

#include "encoding_guess.h"

#include "messages/say_texts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>

#include <iconv.h>

namespace say {

namespace {

// iconv_open's failure, (iconv_t) -1, compared as a number.
bool isConverter(iconv_t converter)
{
    return reinterpret_cast<std::intptr_t>(converter) != -1;
}

std::string upper(std::string_view name)
{
    std::string text(name);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::size_t unitOf(const std::string &name)
{
    const std::string text = upper(name);
    if (text.find("32") != std::string::npos || text.starts_with("UCS-4") || text.starts_with("UCS4"))
        return 4;
    if (text.find("16") != std::string::npos || text.starts_with("UCS-2") || text.starts_with("UCS2"))
        return 2;
    return 1;
}

} // namespace

TextEncoding::TextEncoding(const std::string &name) : name_(name), converter_(::iconv_open("UTF-8", name.c_str())), unit_(unitOf(name))
{
    // A throw here skips the destructor, so iconv_close never gets a failed converter.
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
        // E2BIG means only that `buffer` is full: iconv has moved `from` and `left` on, and the
        // next turn takes the rest.
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        if (errno == EINVAL && !last) {
            cut_.assign(from, left);
            return;
        }
        // Not of the encoding (or cut by the end of the input).
        out += '\xFF';
        // A whole unit goes, 2 bytes in UTF-16, to stay in step; with 1 byte left, min keeps
        // `left` from wrapping below zero.
        const std::size_t skipped = std::min(left, unit_);
        from += skipped;
        left -= skipped;
    }
}

std::optional<std::string> encodingByMark(std::string_view start)
{
    // UTF-32's little-endian mark starts as UTF-16's does: looked for first.
    if (start.starts_with(std::string_view("\xFF\xFE\x00\x00", 4)))
        return "UTF-32";
    // The length is given because a plain literal ends at its first zero byte: this one would be
    // empty and match every text.
    if (start.starts_with(std::string_view("\x00\x00\xFE\xFF", 4)))
        return "UTF-32";
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF"))
        return "UTF-16";
    return std::nullopt;
}

std::string withByteOrder(const std::string &name, std::string_view start)
{
    const std::string text = upper(name);
    const bool utf16 = text == "UTF-16" || text == "UTF16";
    if ((!utf16 && text != "UTF-32" && text != "UTF32") || encodingByMark(start))
        return name;
    const std::string family = utf16 ? "UTF-16" : "UTF-32";
    // A guess from the other family is passed over: "utf-16" with no mark and no UTF-16 guess
    // becomes "UTF-16BE".
    if (const auto wide = wideEncodingOf(start); wide && wide->starts_with(family))
        return *wide;
    return family + "BE";
}

bool isUtf8Name(std::string_view name)
{
    const std::string text = upper(name);
    return text == "UTF-8" || text == "UTF8";
}

} // namespace say
