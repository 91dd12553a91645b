#pragma once

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace record {

// Finds one take in what the microphone hears: it starts at the first sound
// and ends at the silence after it, so that the user only has to speak. The
// level of the room is learnt from what comes before the sound; the first
// moments after listening starts (the click of the key that started it) are
// heard but never begin a take.
class VoiceActivity {
public:
    struct Settings {
        int rate = 22050;
        double frame = 0.010;        // s per level measurement
        double settle = 0.150;       // s at the start that never begin a take
        double aboveRoom = 14.0;     // dB over the room's level that is sound
        double quietest = -55.0;     // dBFS: never sound below this
        double silenceAfter = 0.300; // s of silence that end a take
        double shortest = 0.060;     // s of sound a take needs: less is a click
        double before = 0.050;       // s kept before the first sound
        double after = 0.050;        // s kept after the last
        double longest = 4.0;        // s: a take ends here, silence or not
        double waitAtMost = 10.0;    // s of listening with no take: only silence
    };

    enum class State {
        waiting, // nothing heard yet
        hearing, // a take has begun
        done,    // take() holds it
        silence, // nothing was heard for Settings::waitAtMost
    };

    VoiceActivity() : VoiceActivity(Settings()) {}
    explicit VoiceActivity(const Settings &settings);

    // Hears the next samples (mono, [-1, 1]). Past `done` or `silence`
    // nothing changes.
    State hear(std::span<const float> samples);
    State state() const { return state_; }

    // The take, from a little before its first sound to a little after its last.
    const std::vector<float> &take() const { return take_; }
    // Where the take's sound ended, in samples heard since listening began:
    // the time from there to now is how long the user waited.
    std::size_t soundEndedAt() const { return soundEnd_; }
    // Where the take's first sound is, in seconds of the take.
    double soundBeganAt() const { return takeLead_; }
    // The level of the latest frame, dBFS, for the meter.
    double level() const { return level_; }
    std::size_t heard() const { return heard_; }
    // The room's level has been heard (Settings::settle): a sound from now
    // on can begin a take.
    bool roomKnown() const { return heard_ > std::size_t(std::lround(settings_.settle * settings_.rate)); }

private:
    void frameDone(double db);

    Settings settings_;
    std::size_t frameLength_;
    State state_ = State::waiting;
    std::vector<float> history_; // everything since listening began, until the take is cut from it
    std::vector<float> take_;
    double sum_ = 0;         // of squares in the current frame
    std::size_t inFrame_ = 0;
    std::size_t heard_ = 0;
    double level_ = -120.0;
    double room_ = 0;        // dBFS
    bool roomKnown_ = false;
    std::size_t soundBegin_ = 0;
    std::size_t soundEnd_ = 0;
    std::size_t soundFrames_ = 0;
    double takeLead_ = 0;
};

} // namespace record
