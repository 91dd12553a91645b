#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace speechd {

// A voice the module can speak with: its name, as LIST VOICES gives it and
// SET synthesis_voice takes it, and its recordings.
struct InstalledVoice {
    std::string name;
    std::filesystem::path sounds;
};

// The voices installed with the program, found from where the module is:
// <prefix>/share/slogofon for <prefix>/lib/speech-dispatcher-modules/sd_slogofon,
// else a build tree's share/slogofon beside it. The default voice (the
// data's own sounds/) comes first, then <data>/voices/NAME by name.
class InstalledVoices {
public:
    InstalledVoices();
    // For tests: the data folder named.
    explicit InstalledVoices(std::optional<std::filesystem::path> data);

    // Its name among the voices.
    static constexpr const char *kDefaultName = "default";

    const std::optional<std::filesystem::path> &dataFolder() const { return data_; }
    // Looked for afresh: a voice may be installed while the module runs.
    std::vector<InstalledVoice> list() const;
    // The voice of that name, else the default one; none when no voice is installed.
    std::optional<InstalledVoice> find(const std::string &name) const;

private:
    std::optional<std::filesystem::path> data_;
};

} // namespace speechd
