#pragma once

#include <optional>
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

// One "name=value" line of a block of settings (SET, AUDIO, LOGLEVEL).
struct Setting {
    std::string_view name;
    std::string_view value;
};

// None when the line is not "name=value" with a name.
std::optional<Setting> readSetting(std::string_view line);

// A whole decimal number, with at most one sign ("+5", "-5"; not "+-5",
// " 5" or "5x"); none when it is not one or is outside [least, most].
std::optional<int> wholeNumber(std::string_view value, int least, int most);

enum class SettingVerdict { ok, invalidValue };

// Takes one setting of a SET block into `settings`. A name the module does
// not know is taken and ignored, so that a newer server's parameters do not
// fail the ones that follow.
SettingVerdict applySetting(SpeechSettings &settings, Setting setting);

} // namespace speechd
