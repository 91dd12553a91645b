#pragma once

#include "take.h"

#include <optional>
#include <stdexcept>
#include <string>

// How one take of a speaker becomes the recording of one sound code. The
// set's generator and the recorder cut by this same code, so that a set
// recorded at home plays like the default one.
namespace voice {

// What the take holds, which decides how it is cut.
enum class Kind {
    // A vowel: it starts where its own sound is steady (the consonant before
    // it carries the transition) and is sustained to `Rules::vowelLength`.
    // With `Hints::begin` before the onset, what leads into the vowel (the
    // [j] of я, ё, ю) is kept from there, and the vowel sustained after it.
    vowel,
    // A consonant spoken before a vowel: kept with the vowel's first
    // milliseconds and placed at the end of its slot, so that it runs into
    // the vowel that the next code starts; the vowel's start fades out over
    // `Rules::crossFade` while the vowel's own recording fades in.
    consonant,
    // A whole word or a sound said for itself: trimmed and fitted within
    // `Rules::wordLength`.
    word,
};

// What is known of the take beyond its samples, in seconds from its start.
// Labels are often some tens of milliseconds off: the vowel onset is looked
// for acoustically near the hint (in all of the take without one).
struct Hints {
    std::optional<double> begin;      // the sound starts here
    std::optional<double> vowelOnset; // the vowel starts here
    std::optional<double> end;        // the sound (the vowel, after a consonant) ends here; a
                                      // vowel's end is looked for near it, as its onset is
    bool soft = false;                // a soft consonant keeps more of its vowel: the palatal glide
    std::optional<double> keep = {};  // s of its vowel a consonant keeps, in place of the rules' own
};

// The conventions of a set. The defaults are those of the sets the program
// ships.
struct Rules {
    int rate = 22050;           // Hz of every recording
    double slot = 0.300;        // s from one code's start to the next
    double vowelLength = 0.450; // a vowel reaches into the next code's slot, near a consonant at its end
    double wordLength = 0.560;  // a word stays short of the cut at 600 ms
    double keepHard = 0.060;    // s of the vowel kept after a hard consonant: its transition tells its place
    double keepSoft = 0.080;    // ... after a soft one, with the palatal glide
    double crossFade = 0.020;   // a consonant's vowel start into the vowel's own recording
    double vowelSkip = 0.030;   // a vowel's transition from the consonant before it, left out
    double vowelTail = 0.015;   // ... and its glide into what follows its end
    double longestConsonant = 0.180; // kept before the vowel onset at most: with the vowel start,
                                     // short of the slot's start
    double onsetBefore = 0.060; // the onset is looked for this far before the hint
    double onsetAfter = 0.030;  // ... and this far after it
    double fadeIn = 0.005;      // where a cut starts inside a sound
    double fadeOut = 0.015;     // the end of a word
    double vowelFadeOut = 0.040; // a vowel tails off under the next sound
    double levelDb = -18.0;     // RMS of the loudest 100 ms of the take's sound
    double peakMaxDb = -1.0;    // no sample louder
};

// What the cut decided, in seconds of the take, for the generator's log and
// the recorder's display.
struct Cut {
    Take recording;
    double begin = 0;            // first sample kept
    double end = 0;              // first sample after those kept
    std::optional<double> vowelOnset; // as refined (vowels and consonants)
    double gainDb = 0;           // the levelling
    double stretch = 1;          // length out / length in of what was stretched
};

// Why a take could not be cut.
class CutError : public std::runtime_error {
public:
    enum class Problem {
        silent,       // nothing above the noise
        tooShort,     // shorter than a fade, or the hints leave nothing
        badHints,     // a hint outside the take, or begin after end
    };
    CutError(Problem problem, const std::string &text) : std::runtime_error(text), problem_(problem) {}
    Problem problem() const { return problem_; }

private:
    Problem problem_;
};

// The recording of one code from one take, at the rules' rate (a take at
// another rate is resampled first). Throws CutError.
Cut cut(const Take &take, Kind kind, const Hints &hints = {}, const Rules &rules = {});

// Silence of the given length: pauses, and the codes heard as nothing.
Take silence(double seconds, const Rules &rules = {});

} // namespace voice
