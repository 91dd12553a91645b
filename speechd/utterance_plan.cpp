#include "utterance_plan.h"

#include "mark_positions.h"
#include "spoken_names.h"

#include "convert/latin_words.h"
#include "convert/sound_string.h"
#include "convert/utf8.h"

#include <system_error>

namespace speechd {

namespace {

// The text as the window would be given it, and where its marks fall in it.
MessagePlan textPlan(const SsmlText &ssml)
{
    MessagePlan plan;
    const std::string &utf8 = ssml.text;
    std::u32string text;
    std::vector<std::size_t> offsets;
    std::size_t from = 0;
    for (const IndexMark &mark : ssml.marks) {
        const std::size_t to = std::max(from, std::min(mark.offset, utf8.size()));
        text += convert::latinWordsInRussian(convert::decodeUtf8(std::string_view(utf8).substr(from, to - from)));
        offsets.push_back(text.size());
        from = to;
    }
    text += convert::latinWordsInRussian(convert::decodeUtf8(std::string_view(utf8).substr(from)));
    // Lines of a message are joined as slogofon-say joins the lines it reads.
    for (char32_t &c : text) {
        if (c == U'\n' || c == U'\r' || c == U'\t')
            c = U' ';
    }
    plan.sounds = convert::toSoundString(text);
    const std::vector<std::size_t> positions = markPositions(text, offsets);
    for (std::size_t i = 0; i < positions.size(); ++i)
        plan.marks.push_back({positions[i], ssml.marks[i].name});
    return plan;
}

MessagePlan wordsPlan(const std::u32string &words)
{
    MessagePlan plan;
    plan.sounds = convert::toSoundString(words);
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

std::variant<MessagePlan, IconFile> planOf(const Utterance &utterance, const std::filesystem::path &iconFolder)
{
    const std::u32string body = convert::decodeUtf8(utterance.text.text);
    switch (utterance.kind) {
    case Utterance::Kind::character:
        return wordsPlan(characterWords(body));
    case Utterance::Kind::key:
        return wordsPlan(keyWords(body));
    case Utterance::Kind::icon: {
        if (auto file = iconFile(utterance.text.text, iconFolder))
            return IconFile{std::move(*file)};
        // "message-sent": its words.
        std::u32string words = body;
        for (char32_t &c : words) {
            if (c == U'-' || c == U'_')
                c = U' ';
        }
        return wordsPlan(convert::latinWordsInRussian(words));
    }
    case Utterance::Kind::text:
        break;
    }
    return textPlan(utterance.text);
}

} // namespace speechd
