#pragma once

#include "sound_file.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace playback {

// The layout of a mix; its samples are always signed 16-bit, native order.
struct MixFormat {
    int rate = 0;     // frames per second
    int channels = 0; // interleaved

    bool operator==(const MixFormat &) const = default;
};

// One recording read from its file and decoded into the format of a mix
// (its rate and layout converted). A run hears little of a recording it cuts,
// so only its first kHeadLength is decoded at open; the rest of a longer one
// is decoded as it plays, by a Stream of its own, and is never held whole.
// The sound card and a render load and play recordings the same way, so that
// a file plays alike in both. Reads what libsndfile reads: WAV (PCM, float,
// A-law, µ-law, ADPCM), FLAC, Ogg Vorbis, Opus, MP3, AIFF, ...
class Recording {
public:
    // The longest sound a recording may hold.
    static constexpr int kLongestSeconds = 6 * 60;
    // The most a run hears of a recording it cuts: two ticks, three when a
    // new run starts during one, and the fade, with room to spare.
    static constexpr std::chrono::milliseconds kHeadLength{1000};

    // Throws PlaybackError "Cannot open "<file>": <reason>". `pitch` above 1
    // plays it that much higher, by resampling, and as much shorter (2: an
    // octave up, half as long); 1 is as recorded.
    Recording(const SoundFile &file, MixFormat format, double pitch = 1.0);
    // The file found at `path` already (see RecordingFolder); none: there is none.
    Recording(const SoundFile &file, const std::optional<std::filesystem::path> &path, MixFormat format,
              double pitch = 1.0);
    ~Recording();
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;

    const MixFormat &format() const { return format_; }
    // The whole length.
    std::int64_t frames() const { return frames_; }
    // The frames decoded at open, interleaved in the mix's layout: all of
    // them unless the recording is longer than kHeadLength.
    std::span<const std::int16_t> samples() const { return head_; }
    std::int64_t headFrames() const { return static_cast<std::int64_t>(head_.size()) / format_.channels; }

    struct Source;
    // The frames of one playing, past the head too: decoded as they are asked
    // for, the latest second kept behind the furthest asked for. Each playing
    // has its own, as two may be at different places. Not thread-safe.
    class Stream {
    public:
        explicit Stream(const Recording &recording);
        ~Stream();
        Stream(const Stream &) = delete;
        Stream &operator=(const Stream &) = delete;

        // Frames from `frame` on, at most `most`, as many as lie decoded in
        // one piece (at least one); empty past the end of the sound. A file
        // damaged after its head ends early, and is silent from there.
        std::span<const std::int16_t> from(std::int64_t frame, std::int64_t most);

    private:
        struct Decoding;
        const Recording &recording_;
        std::unique_ptr<Decoding> decoding_;
        bool failed_ = false;
    };

private:
    MixFormat format_;
    std::int64_t frames_ = 0;
    std::vector<std::int16_t> head_;
    std::shared_ptr<const Source> source_; // only while there is more than the head
    // The decoding that made the head, for the first playing that goes past
    // it to go on with, so that it does not decode the head again.
    struct Continuation;
    mutable std::mutex continuationMutex_;
    mutable std::unique_ptr<Continuation> continuation_;
};

} // namespace playback
