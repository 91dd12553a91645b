#include "recording_cache.h"

#include "recording_lookup.h"

#include <sys/stat.h>

namespace playback {

namespace {

// A few minutes of sound: a voice's recordings many times over, and still
// little memory when a user's recordings are long.
constexpr std::size_t kMostBytes = 64u << 20;

// The file's identity and last change; empty when it cannot be told.
std::string stampOf(const SoundFile &file)
{
    const auto path = recordingPath(file);
    struct stat info {};
    if (!path || ::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return path->string() + '\n' + std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ':' +
           std::to_string(info.st_size) + ':' + std::to_string(info.st_mtim.tv_sec) + '.' +
           std::to_string(info.st_mtim.tv_nsec);
}

} // namespace

std::shared_ptr<const Recording> RecordingCache::load(const SoundFile &file, MixFormat format)
{
    const std::string key = file.folder.string() + '\n' + file.name + '\n' + std::to_string(format.rate) + ':' +
                            std::to_string(format.channels);
    const std::string stamp = stampOf(file);
    if (const auto found = kept_.find(key); found != kept_.end() && !stamp.empty() && found->second.stamp == stamp)
        return found->second.recording;
    auto recording = std::make_shared<const Recording>(file, format);
    if (stamp.empty())
        return recording;
    const std::size_t bytes = recording->samples().size_bytes();
    if (keptBytes_ + bytes > kMostBytes) {
        kept_.clear();
        keptBytes_ = 0;
    }
    if (const auto old = kept_.find(key); old != kept_.end())
        keptBytes_ -= old->second.recording->samples().size_bytes();
    kept_[key] = {recording, stamp};
    keptBytes_ += bytes;
    return recording;
}

} // namespace playback
