#pragma once

#include "sound_file.h"

#include <chrono>
#include <optional>
#include <vector>

namespace playback {

// A media player with the four verbs the schedule needs. One player holds at
// most one open recording.
class Player {
public:
    virtual ~Player() = default;

    // A run is about to start that opens `run` (each file once, in the order
    // of their first open): a player that needs a while to get ready (a
    // sound card that wakes up, recordings to decode) takes it now, in the
    // background.
    virtual void prepare(const std::vector<SoundFile> &run) { (void)run; }
    // Remembers the file for the next open; nothing else happens.
    virtual void setFileName(const SoundFile &file) = 0;
    // Closes what is held, then loads the file. Throws PlaybackError on failure,
    // and then holds nothing.
    virtual void open() = 0;
    // Starts the open recording from its start and returns at once. Silent on failure.
    virtual void play() = 0;
    // Stops the sound at once and releases the recording. Never reports.
    virtual void close() = 0;
    // Told by the schedule as a tick begins, the time it was due, and none
    // as it ends: a player that sounds in real time places what the tick
    // plays and cuts from it, not from when the tick came to run.
    virtual void setTickDue(std::optional<std::chrono::steady_clock::time_point> due) { (void)due; }
};

} // namespace playback
