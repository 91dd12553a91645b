#pragma once

#include "playback/recording.h"

#include <filesystem>
#include <optional>
#include <string>

namespace say {

// What the recordings of a run are like, read from their files before
// the run.
struct RecordingsFormat {
    // The rate and layout they all have; nothing when they differ.
    std::optional<playback::MixFormat> shared;
    // The highest of their peaks, 1 for full scale (measured only when asked).
    double peak = 0;
};

// Of the recordings of the codes of `sounds` in `folder`; those that do not
// open are left out (the run reports them).
RecordingsFormat recordingsFormat(const std::u32string &sounds, const std::filesystem::path &folder,
                                  bool measurePeak);

// The codes of every recording in `folder` whose name is one code, for a
// run whose text is not known before (standard input as it comes).
std::u32string codesOf(const std::filesystem::path &folder);

// The gain that gives `amplitude` percent of the recordings' level: above
// 100 only as far as the loudest of them stays below full scale.
float gainFor(int amplitude, const RecordingsFormat &recordings);

} // namespace say
