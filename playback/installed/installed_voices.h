#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace playback {

// A voice installed with the programs: its name, as slogofon-say's --voice
// and --list-voices and the module's LIST VOICES give it, and its recordings.
struct InstalledVoice {
    std::string name;
    std::filesystem::path sounds;
};

// The voices of the programs' data folder (dataFolderFrom): the default one,
// the data's own sounds/, first, then each <data>/voices/NAME holding
// sounds/ and named on a line (UTF-8, no control character), by name.
class InstalledVoices {
public:
    // The default voice's name among them.
    static constexpr const char *kDefaultName = "default";

    explicit InstalledVoices(std::optional<std::filesystem::path> data);
    // Those of the running program, its data `levelsUp` folders above it as dataFolderFrom finds it.
    static InstalledVoices ofRunningProgram(int levelsUp);

    const std::optional<std::filesystem::path> &dataFolder() const { return data_; }
    // Looked for afresh: a voice may be installed while a program runs.
    std::vector<InstalledVoice> list() const;
    // The voice of that name, when one is installed. Only a name from the
    // list: "../x" does not reach outside the voices.
    std::optional<InstalledVoice> named(const std::string &name) const;
    // The voice of that name, else the default one; none when no voice is installed.
    std::optional<InstalledVoice> find(const std::string &name) const;

private:
    std::optional<std::filesystem::path> data_;
};

} // namespace playback
