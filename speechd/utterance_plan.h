#pragma once

#include "message_run.h"

#include "speechd/protocol/ssml_text.h"
#include "speechd/protocol/synthesizer.h"

#include <filesystem>
#include <functional>
#include <variant>

namespace speechd {

// A sound icon for the server to play: its file.
struct IconFile {
    std::filesystem::path path;
};

// What a message of each kind becomes: the sound string to play, with its
// marks (text read from its SSML and converted as the window converts it,
// Latin words in Russian letters; a character or a key by its Russian name;
// an icon that has no file by its name), or the file of a sound icon in
// `iconFolder`, which the server plays. Only the sounds and the marks of
// the plan are filled in. A long text is read and converted a piece at a
// time, `going` asked after each: false ends the work there, and the plan
// is of no use.
std::variant<MessagePlan, IconFile> planOf(Utterance utterance, const std::filesystem::path &iconFolder,
                                           const std::function<bool()> &going = {});

// The sound string of a text already read, with its marks, as planOf makes it.
MessagePlan textPlanOf(const SsmlText &ssml, const std::function<bool()> &going = {});

} // namespace speechd
