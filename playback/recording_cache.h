#pragma once

#include "recording.h"
#include "sound_file.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace playback {

// Recordings decoded once and kept while their files stay as they were, so
// that a tick plays a code it has played before without decoding it again.
// A file that is changed, replaced or removed is read afresh; one that fails
// is not kept, and fails again at its next load.
class RecordingCache {
public:
    // Throws PlaybackError as Recording does.
    std::shared_ptr<const Recording> load(const SoundFile &file, MixFormat format);

private:
    struct Kept {
        std::shared_ptr<const Recording> recording;
        std::string stamp; // what the file looked like when it was read
    };
    std::map<std::string, Kept> kept_;
    std::size_t keptBytes_ = 0;
};

} // namespace playback
