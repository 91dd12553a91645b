#include "utterance_plan.h"

#include "spoken_names.h"

#include "convert/latin_words.h"
#include "convert/sound_stream.h"
#include "convert/utf8.h"

#include <system_error>

namespace speechd {

namespace {

// The text the one way every program takes, Latin words in Russian letters,
// and where its marks fall in its sound string.
MessagePlan textPlan(const SsmlText &ssml)
{
    MessagePlan plan;
    const std::string &utf8 = ssml.text;
    convert::SoundStream stream;
    std::size_t from = 0;
    for (const IndexMark &mark : ssml.marks) {
        const std::size_t to = std::max(from, std::min(mark.offset, utf8.size()));
        stream.add(convert::latinWordsInRussian(convert::decodeUtf8(std::string_view(utf8).substr(from, to - from))),
                   plan.sounds);
        plan.marks.push_back({stream.codesSoFar(plan.sounds), mark.name});
        from = to;
    }
    stream.add(convert::latinWordsInRussian(convert::decodeUtf8(std::string_view(utf8).substr(from))), plan.sounds);
    (void)stream.finish(plan.sounds);
    return plan;
}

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
