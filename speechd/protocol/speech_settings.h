#pragma once

#include <string>
#include <string_view>

namespace speechd {

// The voice parameters speech-dispatcher sets for the messages to come. The
// numbers run from -100 to 100; the strings are as the server sends them,
// empty when unset ("NULL").
struct SpeechSettings {
    int rate = 0;
    int pitch = 0;
    int pitchRange = 0;
    // +100 is the voice as recorded: the server's own default.
    int volume = 100;
    std::string synthesisVoice;
    std::string voiceType;
    std::string language;
    std::string punctuationMode;
    std::string spellingMode;
    std::string capitalLetters;
};

enum class SettingVerdict { ok, badSyntax, invalidValue };

// Takes one "name=value" line of a SET block into `settings`. A name the
// module does not know is taken and ignored, so that a newer server's
// parameters do not fail the ones that follow.
SettingVerdict applySetting(SpeechSettings &settings, std::string_view line);

} // namespace speechd
