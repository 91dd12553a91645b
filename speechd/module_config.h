#pragma once

#include <filesystem>
#include <string>

namespace speechd {

// What the module's configuration file (speech-dispatcher passes its path)
// may say, in the file's own syntax: `DefaultVoice "NAME"`, the voice taken
// when a client names none that is installed. Comments (#) and other lines
// are passed over; a missing or unreadable file says nothing.
struct ModuleConfig {
    std::string defaultVoice;
};

ModuleConfig readModuleConfig(const std::filesystem::path &file);

} // namespace speechd
