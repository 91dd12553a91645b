#pragma once

#include "interrupts.h"
#include "output_format.h"

#include "playback/run_loop.h"
#include "playback/scheduler.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace say {

// What the program asks of its sound part, which alone needs the sound
// libraries and is loaded only to speak or render (sound_part_entry.cpp).
struct SoundJob {
    std::u32string sounds;
    std::optional<std::filesystem::path> folder; // none only for an empty render
    std::optional<std::string> output;           // -w; speaking without it
    const OutputFormat *format = nullptr;        // of the output
    std::optional<int> rate;                     // of the output; the recordings' own without
    std::optional<int> channels;
    std::chrono::milliseconds interval = playback::kTickInterval;
    int amplitude = 100; // percent of the recordings' level
    bool quiet = false;  // no progress shown
    bool check = false;  // -q without -w: only whether each code has its recording
    // Speaking: the lines that follow `sounds` as they come. Or a long
    // text's codes in pieces, in the place of `sounds`, with `pieces`.
    playback::SoundFeed *feed = nullptr;
    // Of a long text whose codes `feed` brings: told before they come.
    struct Pieces {
        std::size_t count = 0; // codes in all
        std::u32string codes;  // each code of the text, once
    };
    std::optional<Pieces> pieces;
    // A long text read as it comes (a pipe, -w or -q), which `feed` brings
    // in the place of `sounds`: how many codes it has, and which, is known
    // only once it has all come.
    bool coming = false;
    // Of a text that comes: lets `feed` read up to `codes` codes ahead and
    // waits until it has or the text has ended; whether it ended within.
    std::function<bool(std::size_t codes)> endsWithin;
    // Of a text `feed` brings whole: once the feed has ended, whether the
    // text could not all be read (which has been told).
    std::function<bool()> feedFailed;
    bool textFailed() const { return feedFailed && feedFailed(); }

    std::size_t codeCount() const { return pieces ? pieces->count : sounds.size(); }
    // Each code the run will play, once at least.
    const std::u32string &codesHeard() const { return pieces ? pieces->codes : sounds; }
    Interrupts *interrupts = nullptr;
};

// The sound part's one entry: does the job, returns the exit status.
using RunSoundJob = int(const SoundJob &job);
inline constexpr const char *kRunSoundJob = "slogofon_say_run_sound_job";

// Loads the sound part (installed in <prefix>/lib/<multiarch>/slogofon, or
// beside the program in a build tree) and runs `job` in it. Returns the exit
// status; a sound part that cannot be loaded is told and is status 1.
int runSoundJob(const SoundJob &job);

} // namespace say
