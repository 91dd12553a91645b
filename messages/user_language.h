#pragma once

#include "message.h"

#include <filesystem>
#include <optional>
#include <string>

namespace messages {

// Makes inUserLanguage() follow the user's locale (LANG, LC_ALL, LANGUAGE),
// as a command-line program does. The translations are looked for in
// `folder`, else beside the program: <prefix>/share/locale when installed,
// locale/ in the build tree.
void followUserLanguage(const std::optional<std::filesystem::path> &folder = std::nullopt);

// The message in the user's language; English until followUserLanguage().
std::string inUserLanguage(const Message &message);

} // namespace messages
