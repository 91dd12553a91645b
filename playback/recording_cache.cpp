#include "recording_cache.h"

#include "recording_lookup.h"

#include <set>

#include <sys/stat.h>

namespace playback {

namespace {

// Heads of a second: hundreds of recordings, and still little memory.
constexpr std::size_t kMostBytes = 64u << 20;
// A recording longer than its head keeps its file open.
constexpr std::size_t kMostFiles = 256;

// The file's identity and last change, of its sound or of who may read it
// (a file made readable again is tried again); empty when it cannot be told.
std::string stampOf(const SoundFile &file)
{
    const auto path = recordingPath(file);
    struct stat info {};
    if (!path || ::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return path->string() + '\n' + std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ':' +
           std::to_string(info.st_size) + ':' + std::to_string(info.st_mtim.tv_sec) + '.' +
           std::to_string(info.st_mtim.tv_nsec) + ':' + std::to_string(info.st_ctim.tv_sec) + '.' +
           std::to_string(info.st_ctim.tv_nsec);
}

std::string keyOf(const SoundFile &file, MixFormat format, double pitch)
{
    return file.folder.string() + '\n' + file.name + '\n' + std::to_string(format.rate) + ':' +
           std::to_string(format.channels) + (pitch == 1.0 ? std::string() : ':' + std::to_string(pitch));
}

} // namespace

RecordingCache::RecordingCache() = default;

RecordingCache::~RecordingCache()
{
    {
        const std::lock_guard lock(mutex_);
        quitting_ = true;
        ahead_.clear();
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

std::shared_ptr<const RecordingCache::Kept> RecordingCache::decode(std::unique_lock<std::mutex> &lock,
                                                                   const SoundFile &file, MixFormat format,
                                                                   double pitch)
{
    const std::string key = keyOf(file, format, pitch);
    std::string stamp;
    for (;;) {
        lock.unlock();
        stamp = stampOf(file);
        lock.lock();
        const auto found = kept_.find(key);
        if (found == kept_.end() || stamp.empty() || found->second->stamp != stamp)
            break;
        const std::shared_ptr<Kept> entry = found->second;
        changed_.wait(lock, [&entry] { return entry->ready; });
        if (entry->recording || entry->error)
            return entry;
        // Its decoding gave up: once more, here.
    }

    auto entry = std::make_shared<Kept>();
    entry->stamp = stamp;
    // A file whose look cannot be told is read afresh at every load.
    if (!stamp.empty())
        kept_[key] = entry;
    lock.unlock();
    std::shared_ptr<const Recording> recording;
    std::optional<PlaybackError> error;
    try {
        recording = std::make_shared<const Recording>(file, format, pitch);
    } catch (const PlaybackError &failure) {
        error = failure;
    } catch (...) {
        lock.lock();
        entry->ready = true;
        if (const auto found = kept_.find(key); found != kept_.end() && found->second == entry)
            kept_.erase(found);
        changed_.notify_all();
        throw;
    }
    lock.lock();
    entry->recording = std::move(recording);
    entry->error = std::move(error);
    entry->ready = true;
    changed_.notify_all();
    keepWithin();
    return entry;
}

void RecordingCache::keepWithin()
{
    std::size_t bytes = 0;
    for (const auto &[key, kept] : kept_)
        bytes += kept->recording ? kept->recording->samples().size_bytes() : 0;
    if (bytes <= kMostBytes && kept_.size() <= kMostFiles)
        return;
    // What is being decoded is awaited: it stays.
    std::erase_if(kept_, [](const auto &entry) { return entry.second->ready; });
}

std::shared_ptr<const Recording> RecordingCache::load(const SoundFile &file, MixFormat format, double pitch)
{
    std::unique_lock lock(mutex_);
    const auto kept = decode(lock, file, format, pitch);
    if (kept->error)
        throw *kept->error;
    return kept->recording;
}

void RecordingCache::prepare(std::vector<SoundFile> files, MixFormat format, double pitch)
{
    {
        const std::lock_guard lock(mutex_);
        ahead_.clear();
        std::set<std::string> seen;
        for (SoundFile &file : files) {
            if (seen.insert(keyOf(file, format, pitch)).second)
                ahead_.push_back({std::move(file), format, pitch});
        }
        // A new run tries again what failed: the reason may have gone.
        std::erase_if(kept_, [](const auto &entry) { return entry.second->ready && entry.second->error; });
        if (!worker_.joinable() && !ahead_.empty())
            worker_ = std::thread([this] { work(); });
    }
    changed_.notify_all();
}

void RecordingCache::work()
{
    std::unique_lock lock(mutex_);
    while (!quitting_) {
        if (ahead_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const Ahead next = ahead_.front();
        ahead_.pop_front();
        try {
            decode(lock, next.file, next.format, next.pitch);
        } catch (...) {
            // Out of memory, say: the load at the tick tries again, and shows why.
        }
    }
}

} // namespace playback
