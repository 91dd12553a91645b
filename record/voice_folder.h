#pragma once

#include "atomic_file.h"
#include "code_catalogue.h"
#include "folder_lock.h"
#include "messages/message.h"
#include "playback/sound_file.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace record {

// A folder that cannot be opened as a voice; the message says why, for the user.
class FolderError : public messages::Error {
public:
    using messages::Error::Error;
};

// A voice being recorded: a folder whose sounds/ holds one recording per code
// of the default set, named as the players look them up. Everything it knows
// is in the files, so the work goes on where it stopped whenever the folder
// is opened again; every file is written whole or not at all.
class VoiceFolder {
public:
    // Opens `folder` (made when it does not exist) against the default set in
    // `defaultSounds`, makes its sounds/, and writes at once what needs no
    // take: the pauses and silences, and the codes that sound as another
    // code already recorded. Throws FolderError.
    VoiceFolder(std::filesystem::path folder, std::filesystem::path defaultSounds);

    const std::filesystem::path &folder() const { return folder_; }
    std::filesystem::path soundsFolder() const { return folder_ / playback::kSoundsFolder; }
    const std::filesystem::path &defaultSounds() const { return defaultSounds_; }
    const std::vector<CodeInfo> &codes() const { return codes_; }
    const CodeInfo *find(const std::string &code) const;

    // The file a code's recording has in the folder ("sounds/н.wav").
    std::filesystem::path fileOf(const std::string &code) const;
    std::filesystem::path defaultFileOf(const std::string &code) const;
    bool recorded(const std::string &code) const { return levels_.count(code) != 0; }
    // The level of a recorded code, dBFS (RMS of its loudest 100 ms); none
    // for one that is silence, or not recorded.
    std::optional<double> level(const std::string &code) const;
    // Every code has its file.
    bool complete() const;
    // The codes still without a file, in list order.
    std::vector<std::string> missing() const;

    // `recording` (a finished WAV file) becomes the code's recording; so it
    // does for the codes that sound as this one. Throws WriteError.
    void accept(const std::string &code, const std::filesystem::path &recording);
    // The default set's recording becomes the code's. Throws WriteError.
    void takeDefault(const std::string &code);

private:
    void install(const std::string &code, const std::filesystem::path &source,
                 Durability durability = Durability::onDisk);
    void writeWithoutAsking();
    void measure(const std::string &code);

    std::filesystem::path folder_;
    std::filesystem::path defaultSounds_;
    // Held from before anything is written or cleared until the folder is let go.
    std::optional<FolderLock> lock_;
    std::vector<CodeInfo> codes_;
    // Recorded codes and their levels (none: silence).
    std::map<std::string, std::optional<double>> levels_;
};

// The codes of the recordings in `folder`: each "*.wav" file's name without
// the extension.
std::vector<std::string> codesIn(const std::filesystem::path &folder);

} // namespace record
