#include "utterance_plan.h"

#include "spoken_names.h"

#include "convert/latin_words.h"
#include "convert/sound_stream.h"
#include "convert/utf8.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>

namespace speechd {

namespace {

// Bytes of a text decoded at a time: the conversion holds no more of it as
// code points, whatever the message's length.
constexpr std::size_t kPiece = std::size_t{16} << 10;

bool isLatinByte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where the piece of utf8[from, to) that starts at `from` ends: after about
// kPiece bytes, at the start of a character and not inside a Latin word,
// whose Russian spelling takes the whole word.
std::size_t pieceEnd(std::string_view utf8, std::size_t from, std::size_t to)
{
    std::size_t end = std::min(to, from + kPiece);
    while (end < to && ((static_cast<unsigned char>(utf8[end]) & 0xC0U) == 0x80U ||
                        (isLatinByte(utf8[end - 1]) && isLatinByte(utf8[end]))))
        ++end;
    return end;
}

// The text the one way every program takes, Latin words in Russian letters,
// a piece at a time into `out`, and where its marks fall in its sound string
// (into `marks`, when given). `afterPiece(out)` is asked after each piece and
// once at the end; false stops the conversion there.
template <typename AfterPiece>
void convertText(const SsmlText &ssml, std::u32string &out, std::vector<MarkAt> *marks, AfterPiece afterPiece)
{
    const std::string_view utf8 = ssml.text;
    convert::SoundStream stream;
    std::size_t from = 0;
    auto upTo = [&](std::size_t to) {
        while (from < to) {
            const std::size_t end = pieceEnd(utf8, from, to);
            stream.add(convert::latinWordsInRussian(convert::decodeUtf8(utf8.substr(from, end - from))), out);
            from = end;
            if (!afterPiece(out))
                return false;
        }
        return true;
    };
    for (const IndexMark &mark : ssml.marks) {
        if (!upTo(std::max(from, std::min(mark.offset, utf8.size()))))
            return;
        const std::size_t position = stream.codesSoFar(out);
        if (marks)
            marks->push_back({position, mark.name});
    }
    if (!upTo(utf8.size()))
        return;
    (void)stream.finish(out);
    (void)afterPiece(out);
}

// How many codes the text's sound string has; none when stopped first.
std::optional<std::size_t> codesOf(const SsmlText &ssml, const std::function<bool()> &goingOn)
{
    std::size_t codes = 0;
    bool stopped = false;
    std::u32string piece;
    convertText(ssml, piece, nullptr, [&](std::u32string &out) {
        codes += out.size();
        out.clear();
        stopped = !goingOn();
        return !stopped;
    });
    return stopped ? std::nullopt : std::optional(codes);
}

} // namespace

MessagePlan textPlanOf(const SsmlText &ssml, const std::function<bool()> &going)
{
    const std::function<bool()> goingOn = [&going] { return !going || going(); };
    MessagePlan plan;
    // Counted first, so that the sound string is made once at its length:
    // grown as the codes come, it would be held twice over as it moves.
    const auto codes = codesOf(ssml, goingOn);
    if (!codes)
        return plan;
    plan.sounds.reserve(*codes);
    convertText(ssml, plan.sounds, &plan.marks, [&](const std::u32string &) { return goingOn(); });
    return plan;
}

namespace {

MessagePlan wordsPlan(const std::u32string &words)
{
    MessagePlan plan;
    plan.sounds = convert::soundCodesOf(words);
    return plan;
}

// The icon's file when the folder holds one by that name, and nothing else:
// a name is no path.
std::optional<std::filesystem::path> iconFile(const std::string &name, const std::filesystem::path &folder)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || folder.empty())
        return std::nullopt;
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(folder / name, error);
    if (error || !std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    return file;
}

} // namespace

std::variant<MessagePlan, IconFile> planOf(Utterance utterance, const std::filesystem::path &iconFolder,
                                           const std::function<bool()> &going)
{
    // One line of a character, a key or an icon's name, read whole; a text goes in pieces.
    switch (utterance.kind) {
    case Utterance::Kind::character:
        return wordsPlan(characterWords(convert::decodeUtf8(utterance.text)));
    case Utterance::Kind::key:
        return wordsPlan(keyWords(convert::decodeUtf8(utterance.text)));
    case Utterance::Kind::icon: {
        if (auto file = iconFile(utterance.text, iconFolder))
            return IconFile{std::move(*file)};
        // "message-sent": its words.
        std::u32string words = convert::decodeUtf8(utterance.text);
        for (char32_t &c : words) {
            if (c == U'-' || c == U'_')
                c = U' ';
        }
        return wordsPlan(convert::latinWordsInRussian(words));
    }
    case Utterance::Kind::text:
        break;
    }
    // Read in its own room: the conversion holds the text and its sounds alone.
    auto ssml = readSsml(std::move(utterance.text), going);
    // None when stopped: the protocol has taken only SSML.
    return ssml ? textPlanOf(*ssml, going) : MessagePlan();
}

} // namespace speechd
