/*
 * Parses one "name=value" line and stores it in the field of SpeechSettings that the name selects.
 * Two small tables pair names with pointers to members, first the numbers, then the strings, so a
 * new parameter of either sort needs only a field and a row. A refused value leaves `settings`
 * untouched, but lines applied earlier stay, so a caller that wants a block to count as a whole
 * passes a copy.
 */
#include "speech_settings.h"

#include <charconv>
#include <optional>

namespace speechd {

namespace {

std::optional<int> percentage(std::string_view value)
{
    int number = 0;
    // from_chars takes no leading '+', so "+50" is stripped to "50".
    if (!value.empty() && value.front() == '+')
        value.remove_prefix(1);
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // "5x" leaves `end` short, "101" is out of range and "+" leaves nothing to read; each gives no
    // value.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || number < -100 || number > 100)
        return std::nullopt;
    return number;
}

} // namespace

SettingVerdict applySetting(SpeechSettings &settings, std::string_view line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return SettingVerdict::badSyntax;
    const std::string_view name = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    const bool unset = value == "NULL";

    struct Number {
        std::string_view name;
        int SpeechSettings::*field;
        int fallback;
    };
    for (const Number number : {Number{"rate", &SpeechSettings::rate, 0}, Number{"pitch", &SpeechSettings::pitch, 0},
                                Number{"pitch_range", &SpeechSettings::pitchRange, 0},
                                Number{"volume", &SpeechSettings::volume, 100}}) {
        if (name != number.name)
            continue;
        if (unset) {
            // The fallbacks equal the defaults in SpeechSettings and have to stay so:
            // "volume=NULL" gives 100, "pitch=NULL" gives 0.
            settings.*number.field = number.fallback;
            return SettingVerdict::ok;
        }
        const auto parsed = percentage(value);
        if (!parsed)
            return SettingVerdict::invalidValue;
        settings.*number.field = *parsed;
        return SettingVerdict::ok;
    }

    struct Word {
        std::string_view name;
        std::string SpeechSettings::*field;
    };
    // voice and voice_type share one field, so the later line wins.
    for (const Word word : {Word{"synthesis_voice", &SpeechSettings::synthesisVoice},
                            Word{"voice", &SpeechSettings::voiceType}, Word{"voice_type", &SpeechSettings::voiceType},
                            Word{"language", &SpeechSettings::language},
                            Word{"punctuation_mode", &SpeechSettings::punctuationMode},
                            Word{"spelling_mode", &SpeechSettings::spellingMode},
                            Word{"cap_let_recogn", &SpeechSettings::capitalLetters}}) {
        if (name == word.name) {
            settings.*word.field = unset ? std::string() : std::string(value);
            return SettingVerdict::ok;
        }
    }
    return SettingVerdict::ok;
}

} // namespace speechd
