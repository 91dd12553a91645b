#pragma once

#include "sound_file.h"

#include <cstdint>
#include <memory>
#include <span>

struct Mix_Chunk;

namespace playback {

// One recording read from its file and decoded by SDL_mixer into the format
// the open mixer runs in. The sound card and a render load recordings the
// same way, so that a file plays alike in both.
class Recording {
public:
    // Throws DeviceError "Cannot open "<file>": <reason>". The mixer must be
    // open: its format is the one decoded to.
    explicit Recording(const SoundFile &file);
    ~Recording();
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;

    Mix_Chunk *chunk() const { return chunk_.get(); }
    // The decoded samples, interleaved, when the mixer runs in native 16-bit.
    std::span<const std::int16_t> samples() const;

private:
    struct FreeChunk {
        void operator()(Mix_Chunk *chunk) const;
    };
    std::unique_ptr<Mix_Chunk, FreeChunk> chunk_;
};

} // namespace playback
