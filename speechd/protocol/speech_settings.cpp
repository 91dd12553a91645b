/*
 * Turns a line of a settings block into a change of at most one field: the line is split at its
 * '=', and the name is looked up in two small tables, numbers then strings, that pair it with the
 * field to write. The split parts are views into the line, so the line must outlive their use.
 */
#include "speech_settings.h"

#include <charconv>

namespace speechd {

std::optional<Setting> readSetting(std::string_view line)
{
    // Only the first '=' divides: "voice=a=b" gives the value "a=b", and "rate=" an empty one.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return std::nullopt;
    return Setting{line.substr(0, equals), line.substr(equals + 1)};
}

std::optional<int> wholeNumber(std::string_view value, int least, int most)
{
    // from_chars takes a '-' but not a '+': a '+' is taken here, before a digit only.
    const bool plus = value.starts_with('+');
    if (plus)
        value.remove_prefix(1);
    // With its '+' gone, "+-5" would read as -5, so a digit must follow; the empty test comes
    // first because front() needs a character.
    if (plus && (value.empty() || value.front() < '0' || value.front() > '9'))
        return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // Parsing stops at the first character that is no digit, so "5x" ends short of the value's
    // end.
    if (error != std::errc() || end != value.data() + value.size() || number < least || number > most)
        return std::nullopt;
    return number;
}

SettingVerdict applySetting(SpeechSettings &settings, Setting setting)
{
    const auto [name, value] = setting;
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
            settings.*number.field = number.fallback;
            return SettingVerdict::ok;
        }
        // A refused value, such as 101, leaves the field as it was.
        const auto parsed = wholeNumber(value, -100, 100);
        if (!parsed)
            return SettingVerdict::invalidValue;
        settings.*number.field = *parsed;
        return SettingVerdict::ok;
    }

    struct Word {
        std::string_view name;
        std::string SpeechSettings::*field;
    };
    // Both voice and voice_type write voiceType, so the later line wins.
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
