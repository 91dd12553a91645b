#pragma once

#include "line_reader.h"
#include "module_output.h"
#include "speech_settings.h"
#include "synthesizer.h"

#include <cstddef>
#include <string>

namespace speechd {

// speech-dispatcher's output module protocol, one line of the server's input
// at a time: the commands, the blocks of settings and messages that follow
// some of them, and the replies. Bad input gets the protocol's error and the
// module goes on.
class ModuleProtocol {
public:
    // Longer than anything read aloud in one go: a week of speech.
    static constexpr std::size_t kLongestMessage = std::size_t{8} << 20;
    // A line holds at most a message; the reader keeps one byte more, to tell.
    static constexpr std::size_t kLongestLine = kLongestMessage + 1;

    // A block of settings: more lines, or longer ones, than a server sends.
    static constexpr std::size_t kMostSettings = 256;
    static constexpr std::size_t kLongestSetting = 4096;

    ModuleProtocol(Synthesizer &synthesizer, ModuleOutput &output, std::size_t longestMessage = kLongestMessage);

    // False once QUIT has been answered.
    bool handle(Line line);

    const SpeechSettings &settings() const { return settings_; }
    // The LOGLEVEL the server asked for (0 to 5).
    int logLevel() const { return logLevel_; }

private:
    enum class Block { none, message, character, key, icon, settings, audio, logLevel };

    void command(const std::string &line);
    void blockLine(Line line);
    void endBlock();
    void endMessage(Block block);
    void endSettings(Block block);
    void refuseMessage(const std::string &reason);

    Synthesizer &synthesizer_;
    ModuleOutput &output_;
    const std::size_t longestMessage_;
    SpeechSettings settings_;
    int logLevel_ = 0;

    Block block_ = Block::none;
    std::string body_;        // of a message
    std::size_t bodyLines_ = 0;
    bool tooLong_ = false;
    std::vector<std::string> settingLines_;
};

} // namespace speechd
