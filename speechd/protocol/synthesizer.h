#pragma once

#include "module_output.h"
#include "speech_settings.h"

#include <optional>
#include <string>
#include <vector>

namespace speechd {

// A voice as LIST VOICES gives it: its name, its language, its variant.
struct VoiceEntry {
    std::string name;
    std::string language;
    std::string variant;
};

// What is to be said: a message's text, one character, the name of a key,
// or the name of a sound icon. A text is SSML as the message had it, read
// by the voice (readSsml) on its own thread.
struct Utterance {
    enum class Kind { text, character, key, icon };
    Kind kind = Kind::text;
    std::string text;
};

// What the protocol asks of the voice behind it. speak(), stop() and pause()
// return at once; what follows is reported through the message's events.
class Synthesizer {
public:
    virtual ~Synthesizer() = default;

    // INIT: none when ready, else why not, in one line.
    virtual std::optional<std::string> init() = 0;
    // The installed voices, the default first.
    virtual std::vector<VoiceEntry> voices() = 0;
    // Called only while no message is being spoken, after the module has
    // answered that it speaks. The utterance is the voice's to keep, so that
    // a long message is not held twice.
    virtual void speak(Utterance utterance, const SpeechSettings &settings, MessageEvents events) = 0;
    // Silences the message at once; STOP follows.
    virtual void stop() = 0;
    // Ends the message at its next index mark of the server's own (__spd_),
    // or at once when none comes; PAUSE follows.
    virtual void pause() = 0;
};

} // namespace speechd
