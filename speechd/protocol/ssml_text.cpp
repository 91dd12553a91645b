#include "ssml_text.h"

#include "convert/utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <cstring>

namespace speechd {

namespace {

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == ':' || c == '.';
}

// The element's name, without a namespace prefix, lower case.
std::string elementName(std::string_view tag)
{
    std::size_t start = 0;
    // "/p" and "p" give the same name, so closing tags act like opening ones unless the caller
    // looks at the '/'.
    if (start < tag.size() && tag[start] == '/')
        ++start;
    std::size_t end = start;
    while (end < tag.size() && isNameChar(tag[end]))
        ++end;
    std::string_view name = tag.substr(start, end - start);
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos)
        name.remove_prefix(colon + 1);
    std::string lower(name);
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The raw value of attribute `wanted` in a tag's inside, quoted either way.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view wanted)
{
    // Steps over the element's own name, which would else be read as an attribute.
    std::size_t at = 0;
    while (at < tag.size() && tag[at] != ' ' && tag[at] != '\t' && tag[at] != '\n' && tag[at] != '\r')
        ++at;
    while (at < tag.size()) {
        while (at < tag.size() && !isNameChar(tag[at]))
            ++at;
        const std::size_t nameStart = at;
        while (at < tag.size() && isNameChar(tag[at]))
            ++at;
        const std::string_view name = tag.substr(nameStart, at - nameStart);
        while (at < tag.size() && std::isspace(static_cast<unsigned char>(tag[at])) != 0)
            ++at;
        if (at >= tag.size() || tag[at] != '=')
            continue;
        ++at;
        while (at < tag.size() && std::isspace(static_cast<unsigned char>(tag[at])) != 0)
            ++at;
        // A value without quotes is passed over and the search goes on: in `mark x=1 name="a"` the
        // 1 is read as a name without '=', and name is found after it.
        if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\''))
            continue;
        const char quote = tag[at++];
        const std::size_t close = tag.find(quote, at);
        if (close == std::string_view::npos)
            return std::nullopt;
        if (name == wanted)
            return tag.substr(at, close - at);
        at = close + 1;
    }
    return std::nullopt;
}

// From '&' to ';': "&#x10FFFF;" and then some.
constexpr std::size_t kLongestEntity = 12;

// A message's text written over the message as it is read: the text of
// any part is never longer than the part (a tag leaves a space at most, an
// entity is longer than its character), so it never passes what is read.
class TextOver {
public:
    explicit TextOver(std::string &message) : message_(message) {}
    void append(std::string_view piece)
    {
        std::memmove(message_.data() + size_, piece.data(), piece.size());
        size_ += piece.size();
    }
    std::size_t size() const { return size_; }
    bool endsInSpace() const { return size_ > 0 && message_[size_ - 1] == ' '; }
    void dropLast() { --size_; }

private:
    std::string &message_;
    std::size_t size_ = 0;
};

// Appends `text` with its entities decoded; one that is not known stays as it stands.
template <typename Out> void appendDecoded(Out &out, std::string_view text)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> named{
        {{"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}}};
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t amp = text.find('&', at);
        out.append(text.substr(at, amp - at));
        if (amp == std::string_view::npos)
            return;
        // An entity is a few characters: an '&' further than that before
        // the next ';' starts none, and the run up to where one could is
        // taken whole, so that any text is read in one pass.
        const std::size_t semicolon = text.find(';', amp);
        if (semicolon == std::string_view::npos) {
            out.append(text.substr(amp));
            return;
        }
        if (semicolon - amp > kLongestEntity) {
            at = semicolon - kLongestEntity;
            out.append(text.substr(amp, at - amp));
            continue;
        }
        // The entity is the last '&' before its ';': "&&lt;" is "&<".
        const std::size_t start = text.rfind('&', semicolon);
        out.append(text.substr(amp, start - amp));
        const std::string_view entity = text.substr(start + 1, semicolon - start - 1);
        bool decoded = false;
        for (const auto &[name, value] : named) {
            if (entity == name) {
                out.append(value);
                decoded = true;
            }
        }
        if (!decoded && entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            std::uint32_t code = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            decoded = !digits.empty() && error == std::errc() && end == digits.data() + digits.size() && code > 0 &&
                      code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
            if (decoded) {
                const char32_t c = code;
                out.append(convert::encodeUtf8(std::u32string_view(&c, 1)));
            }
        }
        if (!decoded)
            out.append(text.substr(start, semicolon - start + 1));
        at = semicolon + 1;
    }
}

// Where the tag that starts at `open` ends: past its '>', quotes respected.
std::optional<std::size_t> tagEnd(std::string_view message, std::size_t open)
{
    // A '>' inside quotes is part of a value: `<mark name="a>b"/>` ends at its last '>'.
    char quote = 0;
    for (std::size_t at = open + 1; at < message.size(); ++at) {
        const char c = message[at];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return at + 1;
        }
    }
    return std::nullopt;
}

bool leavesSpace(const std::string &name)
{
    return name == "break" || name == "p" || name == "s" || name == "paragraph" || name == "sentence";
}

enum class Part { text, cdata, tag };
enum class Walk { whole, broken, stopped };

// The parts of `message` in order, each handed to visit(part, its bytes,
// where it ends in the message): text between tags, CDATA's text, and each
// tag's inside between '<' and '>'. Comments are skipped. Broken at a tag,
// comment or CDATA that is never closed; stopped where visit says false.
template <typename Visit> Walk walkSsml(std::string_view message, Visit visit)
{
    std::size_t at = 0;
    while (at < message.size()) {
        const std::size_t open = message.find('<', at);
        if (open != at && !visit(Part::text, message.substr(at, open - at), std::min(open, message.size())))
            return Walk::stopped;
        if (open == std::string_view::npos)
            break;
        const std::string_view rest = message.substr(open);
        if (rest.starts_with("<!--")) {
            const std::size_t close = message.find("-->", open + 4);
            if (close == std::string_view::npos)
                return Walk::broken;
            at = close + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            const std::size_t close = message.find("]]>", open + 9);
            if (close == std::string_view::npos)
                return Walk::broken;
            at = close + 3;
            if (!visit(Part::cdata, message.substr(open + 9, close - open - 9), at))
                return Walk::stopped;
            continue;
        }
        const auto end = tagEnd(message, open);
        if (!end)
            return Walk::broken;
        at = *end;
        if (!visit(Part::tag, message.substr(open + 1, *end - open - 2), at))
            return Walk::stopped;
    }
    return Walk::whole;
}

// Bytes of a message read between two questions whether to go on.
constexpr std::size_t kPiece = std::size_t{64} << 10;

} // namespace

bool isSsml(std::string_view message)
{
    return walkSsml(message, [](Part, std::string_view, std::size_t) { return true; }) == Walk::whole;
}

std::optional<SsmlText> readSsml(std::string message, const std::function<bool()> &going)
{
    SsmlText result;
    // In the message's own room: a long message is not held twice, nor is
    // room for its text taken and filled afresh before its first sound.
    TextOver text(message);
    bool tagSpace = false; // the text ends in a space a tag left
    std::size_t asked = 0;  // where going() was last asked
    const auto goingOn = [&](std::size_t at) {
        if (!going || at - asked < kPiece)
            return true;
        asked = at;
        return going();
    };
    const Walk walk = walkSsml(message, [&](Part part, std::string_view piece, std::size_t end) {
        if (part == Part::cdata) {
            text.append(piece);
            tagSpace = false;
            return goingOn(end);
        }
        if (part == Part::text) {
            tagSpace = false;
            // A long run is decoded a piece at a time, each cut before an
            // '&', which no entity holds but as its first.
            for (std::size_t cut = 0; piece.size() > kPiece && (cut = piece.find('&', kPiece)) != piece.npos;) {
                appendDecoded(text, piece.substr(0, cut));
                piece.remove_prefix(cut);
                if (!goingOn(end - piece.size()))
                    return false;
            }
            appendDecoded(text, piece);
            return goingOn(end);
        }
        const std::string_view tag = piece;
        if (tag.empty() || tag.front() == '?' || tag.front() == '!')
            return goingOn(end);
        const std::string name = elementName(tag);
        if (name == "mark" && tag.front() != '/') {
            if (const auto markName = attribute(tag, "name")) {
                std::string decoded;
                appendDecoded(decoded, *markName);
                // A name goes on one protocol line.
                for (char &c : decoded) {
                    if (static_cast<unsigned char>(c) < 0x20)
                        c = ' ';
                }
                result.marks.push_back({text.size(), std::move(decoded)});
            }
        } else if (leavesSpace(name) && text.size() > 0 && !text.endsInSpace()) {
            text.append(" ");
            tagSpace = true;
        }
        return goingOn(end);
    });
    if (walk != Walk::whole)
        return std::nullopt;
    // A space a tag left at the end says nothing, and would be a pause.
    if (tagSpace) {
        text.dropLast();
        for (IndexMark &mark : result.marks)
            mark.offset = std::min(mark.offset, text.size());
    }
    message.resize(text.size());
    result.text = std::move(message);
    return result;
}

} // namespace speechd
