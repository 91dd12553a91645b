#pragma once

#include <filesystem>
#include <string>

namespace speechd {

// What the module's configuration file (speech-dispatcher passes its path)
// may say, in the file's own syntax: `DefaultVoice "NAME"`, the voice taken
// when a client names none that is installed, and `SoundIconFolder "DIR"`,
// where the server's sound icons are, and `Debug 1`, which logs what is
// timed from outside (each STOP as it arrives). Comments (#) and other lines
// are passed over; a missing or unreadable file says nothing.
struct ModuleConfig {
    std::string defaultVoice;
    // Debian's sound-icons package, as espeak-ng's module has it.
    std::filesystem::path soundIconFolder = "/usr/share/sounds/sound-icons";
    // A held arrow key sends 25 STOPs a second: logged only when asked.
    bool debug = false;
};

ModuleConfig readModuleConfig(const std::filesystem::path &file);

} // namespace speechd
