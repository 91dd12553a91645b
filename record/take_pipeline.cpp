#include "take_pipeline.h"

#include "atomic_file.h"
#include "messages/record_texts.h"
#include "messages/system_reason.h"
#include "voice_folder.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdlib>
#include <system_error>

namespace record {

namespace fs = std::filesystem;

namespace {

constexpr double kGlideLength = 0.060;      // s: the [j] of я ё ю before their vowel
constexpr double kVowelBandHz = 800.0;      // a vowel's first formants, under a burst's or a hiss's energy
constexpr double kVowelWithinDb = 6.0;      // of the loudest, where the vowel has begun

// About where the vowel after a consonant begins: the first moment after the
// sound's start that its low band comes near its loudest. A rough label, as
// the generator's are, for the cut rules to refine.
double roughVowelOnset(const voice::Take &take, double soundStart)
{
    const double a = std::exp(-2 * M_PI * kVowelBandHz / take.rate);
    const auto frame = std::max<std::size_t>(1, std::size_t(0.010 * take.rate));
    std::vector<double> levels;
    double low = 0, sum = 0;
    for (std::size_t i = 0; i < take.samples.size(); ++i) {
        low = (1 - a) * take.samples[i] + a * low;
        sum += low * low;
        if ((i + 1) % frame == 0) {
            levels.push_back(sum / double(frame));
            sum = 0;
        }
    }
    if (levels.empty())
        return soundStart;
    const double loudest = *std::max_element(levels.begin(), levels.end());
    const double near = loudest * std::pow(10.0, -kVowelWithinDb / 10);
    const auto from = std::size_t(std::max(0.0, soundStart) * take.rate) / frame;
    for (std::size_t f = from; f < levels.size(); ++f) {
        if (levels[f] >= near)
            return double(f * frame) / take.rate;
    }
    return soundStart;
}

} // namespace

voice::Rules rulesFor(const fs::path &defaultSounds)
{
    voice::Rules rules;
    for (const std::string &code : codesIn(defaultSounds)) {
        try {
            rules.rate = voice::readTake(defaultSounds / (code + ".wav")).rate;
            break;
        } catch (const voice::FileError &) {
            // The next one tells.
        }
    }
    return rules;
}

voice::Cut cutTake(const CodeInfo &code, const voice::Take &heard, double soundStart, const voice::Rules &rules)
{
    // What voice activity knows stands in for the labels of the generator's
    // recordings: where the sound starts, and so about where its vowel does.
    // Without them the onset is looked for in the whole take, where a later
    // moment of a long vowel can rise more than its start.
    voice::Hints hints;
    hints.soft = code.soft;
    voice::Kind kind = voice::Kind::word;
    // The take is resampled before it is cut, and may come out a few samples shorter.
    const double length = std::max(0.0, heard.seconds() - 0.005);
    switch (code.kind) {
    case TakeKind::vowel:
        kind = voice::Kind::vowel;
        hints.vowelOnset = std::min(soundStart, length);
        break;
    case TakeKind::glide:
        kind = voice::Kind::vowel;
        hints.begin = 0.0; // the [j] from the first sound on
        hints.vowelOnset = std::min(soundStart + kGlideLength, length);
        break;
    case TakeKind::consonant:
        kind = voice::Kind::consonant;
        hints.vowelOnset = std::min(roughVowelOnset(heard, soundStart), length);
        break;
    case TakeKind::word: kind = voice::Kind::word; break;
    }
    try {
        return voice::cut(heard, kind, hints, rules);
    } catch (const voice::CutError &e) {
        switch (e.problem()) {
        case voice::CutError::Problem::silent:
            throw TakeError(messages::Message(messages::record::heardNothing, {code.prompt}));
        case voice::CutError::Problem::tooShort:
            throw TakeError(messages::Message(messages::record::tooShort, {code.prompt}));
        case voice::CutError::Problem::badHints: break;
        }
        throw TakeError(messages::Message(messages::record::cannotCut, {std::string(e.what())}));
    }
}

PendingTakes::PendingTakes()
{
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "slogofon-record-XXXXXX").string();
    if (error || ::mkdtemp(pattern.data()) == nullptr)
        throw TakeError(messages::Message(messages::record::noTakeFolder));
    folder_ = pattern;
}

PendingTakes::~PendingTakes()
{
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

const fs::path &PendingTakes::put(const std::string &code, const voice::Take &recording)
{
    // A name of its own for each take: a player may still hold the one before.
    const fs::path file = folder_ / (std::to_string(++serial_) + ".wav");
    try {
        replaceAtomically(file, [&](const fs::path &temporary) {
            try {
                voice::writeRecording(temporary, recording);
            } catch (const voice::FileError &e) {
                throw WriteError(messages::Message(messages::record::fileAndReason,
                                                   {file.string(), messages::soundFileReason(e.reason())}));
            }
        });
    } catch (const WriteError &e) {
        throw TakeError(messages::Message(messages::record::cannotKeepTake, {e.message()}));
    }
    drop(code);
    return files_[code] = file;
}

std::optional<fs::path> PendingTakes::of(const std::string &code) const
{
    const auto it = files_.find(code);
    return it == files_.end() ? std::nullopt : std::optional(it->second);
}

void PendingTakes::drop(const std::string &code)
{
    const auto it = files_.find(code);
    if (it == files_.end())
        return;
    std::error_code ignored;
    fs::remove(it->second, ignored);
    files_.erase(it);
}

} // namespace record
