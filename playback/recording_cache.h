#pragma once

#include "playback_error.h"
#include "recording.h"
#include "recording_lookup.h"
#include "sound_file.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace playback {

// Recordings decoded once and kept while their files stay as they were, so
// that a tick plays a code it has played before without decoding it again,
// and a run's codes can be decoded ahead of their ticks, off the caller's
// thread. The disk is looked at once per run: each folder is listed at the
// first load from it (RecordingFolder), and each file checked at its first
// load; within the run a code's recording, or its failure, is then found
// with no further look, so that a long run costs the file system nothing
// per code. A file that is changed, replaced or removed is read afresh in
// the next run; one that fails is kept failing with the same error for the
// rest of its run. Only heads are kept (see Recording), so that the memory
// held stays small whatever the recordings' length. Thread-safe.
class RecordingCache {
public:
    RecordingCache();
    ~RecordingCache();
    RecordingCache(const RecordingCache &) = delete;
    RecordingCache &operator=(const RecordingCache &) = delete;

    // Throws PlaybackError as Recording does. Waits for a decoding ahead of
    // this file that is under way; decodes it here when there is none.
    // `pitch` as Recording's.
    std::shared_ptr<const Recording> load(const SoundFile &file, MixFormat format, double pitch = 1.0);
    // A new run (checkAgain()) that opens these: they are decoded, in this
    // order, in the background, so that their loads find them ready; a
    // later call replaces what is still to come.
    void prepare(std::vector<SoundFile> files, MixFormat format, double pitch = 1.0);
    // A new run: from now on the folders are listed again and each file is
    // checked at its next load, and what failed is tried again.
    void checkAgain();
    // Waits until what prepare() asked for has been decoded.
    void awaitPrepared();

private:
    struct Kept {
        std::optional<std::filesystem::path> path;
        MixFormat format;
        double pitch = 1.0;
        std::string stamp;      // what the file looked like when it was read; empty: unknown
        std::uint64_t run = 0;  // the latest run that found the file so
        bool ready = false;
        std::shared_ptr<const Recording> recording;
        std::optional<PlaybackError> error;
    };
    // Decodes `file` unless it is kept as it is now; the lock is held on
    // entry and exit, and let go while looking at the disk and decoding.
    std::shared_ptr<const Kept> decode(std::unique_lock<std::mutex> &lock, const SoundFile &file, MixFormat format,
                                       double pitch);
    // The entry of `file` as this run finds it: kept, or new (true) for the caller to decode.
    std::pair<std::shared_ptr<Kept>, bool> seen(std::unique_lock<std::mutex> &lock, const std::string &key, const SoundFile &file,
                               MixFormat format, double pitch);
    void decodeInto(std::unique_lock<std::mutex> &lock, const std::shared_ptr<Kept> &entry, const SoundFile &file);
    // The path of `file` in this run's listing of its folder, listed now
    // (the lock let go) when it has not been yet.
    std::optional<std::filesystem::path> pathOf(std::unique_lock<std::mutex> &lock, const SoundFile &file);
    void checkAgainLocked();
    void keepWithin();
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::shared_ptr<Kept>> kept_;
    std::uint64_t run_ = 1;
    std::map<std::filesystem::path, std::shared_ptr<const RecordingFolder>> folders_; // listed in this run
    struct Ahead {
        SoundFile file;
        MixFormat format;
        double pitch;
    };
    std::deque<Ahead> ahead_;
    bool decodingAhead_ = false;
    bool quitting_ = false;
    std::thread worker_; // started at the first prepare()
};

} // namespace playback
