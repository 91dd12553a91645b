#pragma once

#include "playback_error.h"
#include "recording.h"
#include "sound_file.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace playback {

// Recordings decoded once and kept while their files stay as they were, so
// that a tick plays a code it has played before without decoding it again,
// and a run's codes can be decoded ahead of their ticks, off the caller's
// thread. A file that is changed, replaced or removed is read afresh; one
// that fails is kept failing with the same error while it stays as it is.
// Only heads are kept (see Recording), so that the memory held stays small
// whatever the recordings' length. Thread-safe.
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
    // Decodes these, in this order, in the background, so that their loads
    // find them ready; a later call replaces what is still to come.
    void prepare(std::vector<SoundFile> files, MixFormat format, double pitch = 1.0);

private:
    struct Kept {
        std::string stamp; // what the file looked like when it was read
        bool ready = false;
        std::shared_ptr<const Recording> recording;
        std::optional<PlaybackError> error;
    };
    // Decodes `file` unless it is kept as it is now; the lock is held on
    // entry and exit, and let go while decoding.
    std::shared_ptr<const Kept> decode(std::unique_lock<std::mutex> &lock, const SoundFile &file, MixFormat format,
                                       double pitch);
    void keepWithin();
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::shared_ptr<Kept>> kept_;
    struct Ahead {
        SoundFile file;
        MixFormat format;
        double pitch;
    };
    std::deque<Ahead> ahead_;
    bool quitting_ = false;
    std::thread worker_; // started at the first prepare()
};

} // namespace playback
