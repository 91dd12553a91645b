#pragma once

#include "recording.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace playback {

// The voices of a run on one frame count, and their sum. Each voice is a
// recording from the frame it starts at; a voice that is cut fades out from
// its cut over a few milliseconds (a raised cosine), so that it ends without a
// click, and nothing else moves. The live output and a render both sum their
// voices here, so that what is heard is what is rendered.
class Mixer {
public:
    using VoiceId = std::uint64_t;

    // Recordings added must be decoded to `format`.
    explicit Mixer(MixFormat format);

    const MixFormat &format() const { return format_; }
    // How long a cut takes to fall silent.
    std::int64_t fadeFrames() const { return static_cast<std::int64_t>(fade_.size()); }

    VoiceId start(std::shared_ptr<const Recording> recording, std::int64_t at);
    // Fades the voice out from frame `at`, unless it has ended before; a voice
    // cut before it starts never sounds.
    void cut(VoiceId voice, std::int64_t at);

    // Scales the sum from the next mix on: 1 is as recorded, at most
    // kLoudestGain. Above 1 only as far as the caller has found that the
    // recordings do not clip then.
    static constexpr float kLoudestGain = 2.0F;
    void setGain(float gain);
    float gain() const { return gain_; }

    // Frames [from, from + out.size() / channels) of the sum, clipped to 16 bits.
    void mix(std::int64_t from, std::span<std::int16_t> out) const;
    // The frame at which the voice that ends last has ended.
    std::int64_t end() const;
    // Whether the voice still sounds at frame `at` or later.
    bool sounding(VoiceId voice, std::int64_t at) const;
    // Drops the voices that have ended by frame `at`; the latest end among them (0: none).
    std::int64_t forget(std::int64_t at);
    // How many voices it holds, those that have ended and are not yet dropped too.
    std::size_t voiceCount() const { return voices_.size(); }

private:
    struct Voice {
        VoiceId id;
        std::shared_ptr<const Recording> recording;
        std::int64_t start;
        std::int64_t fadeFrom; // the cut, or the end when there is none
        std::int64_t end;
        // Past the recording's head; made when the voice sounds that long.
        mutable std::unique_ptr<Recording::Stream> stream;
        // The latest end of this voice and of those that start before it.
        std::int64_t reach = 0;
    };
    void add(const Voice &voice, std::span<const std::int16_t> piece, std::int64_t at, std::int64_t from,
             std::vector<std::int32_t> &sum) const;
    const Voice *find(VoiceId voice) const;
    // Sets the reach of the voices from `first` on.
    void reachFrom(std::size_t first);

    MixFormat format_;
    std::vector<float> fade_;
    float gain_ = 1.0F;
    // In order of start, so that a mix looks only at the voices it hears:
    // those that start before its end, from the first whose reach goes past its start.
    std::vector<Voice> voices_;
};

} // namespace playback
