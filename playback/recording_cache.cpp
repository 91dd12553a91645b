/*
 * Finds, checks and decodes sound files at most once per run, sharing one table of entries between
 * the loading threads and a background worker. Both go through decode(): seen() either returns an
 * entry that still holds or publishes a new unready one, which the thread that made it fills in
 * decodeInto() while others wait for it. One mutex guards all state but is let go around disk
 * access and decoding, so whatever was looked up before such a gap is looked up again after it. A
 * single condition variable announces finished entries, new work, an emptied queue and quitting.
 */
#include "recording_cache.h"

#include <algorithm>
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
std::string stampOf(const std::optional<std::filesystem::path> &path)
{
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
    // Two channels at 48000 give "48000:2", and with a pitch of 2 "48000:2:2.000000".
    return file.folder.string() + '\n' + file.name + '\n' + std::to_string(format.rate) + ':' +
           std::to_string(format.channels) + (pitch == 1.0 ? std::string() : ':' + std::to_string(pitch));
}

} // namespace

RecordingCache::RecordingCache() = default;

RecordingCache::~RecordingCache()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, so the worker cannot miss it between testing the flag and starting
        // to wait. A decoding under way is still finished before the join returns.
        quitting_ = true;
        ahead_.clear();
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

std::optional<std::filesystem::path> RecordingCache::pathOf(std::unique_lock<std::mutex> &lock,
                                                            const SoundFile &file)
{
    const std::uint64_t run = run_;
    std::shared_ptr<const RecordingFolder> folder;
    if (const auto listed = folders_.find(file.folder); listed != folders_.end())
        folder = listed->second;
    else {
        lock.unlock();
        folder = std::make_shared<const RecordingFolder>(file.folder);
        lock.lock();
        // A listing begun before a new run may be out of date, so it serves this call only. When
        // two threads list the same folder, the first listing stored stays.
        if (run == run_)
            folders_.try_emplace(file.folder, folder);
    }
    return folder->pathOf(file.name);
}

std::pair<std::shared_ptr<RecordingCache::Kept>, bool> RecordingCache::seen(std::unique_lock<std::mutex> &lock,
                                                                            const std::string &key,
                                                                            const SoundFile &file, MixFormat format,
                                                                            double pitch)
{
    // The entry may still be decoding; decode() waits for it.
    if (const auto found = kept_.find(key); found != kept_.end() && found->second->run == run_)
        return {found->second, false};
    const std::uint64_t run = run_;
    const std::optional<std::filesystem::path> path = pathOf(lock, file);
    // The file of another code (a capital's, say) found in this run already.
    const auto same = std::find_if(kept_.begin(), kept_.end(), [&](const auto &kept) {
        // Files that were not found have no path and are never taken for one another.
        return path && kept.second->run == run && kept.second->path == path && kept.second->format == format &&
               kept.second->pitch == pitch;
    });
    if (same != kept_.end())
        return {kept_.insert_or_assign(key, same->second).first->second, false};
    lock.unlock();
    std::string stamp = stampOf(path);
    lock.lock();
    // Looked up afresh, since the table may have changed while the lock was free. An empty stamp
    // matches nothing, so an unreadable file gets a new entry.
    if (const auto found = kept_.find(key); found != kept_.end() && !stamp.empty() && found->second->stamp == stamp) {
        // Marked with the run in which the check began: if another has started since, the file is
        // checked again in that one.
        found->second->run = std::max(found->second->run, run);
        return {found->second, false};
    }
    auto entry = std::make_shared<Kept>();
    entry->path = path;
    entry->format = format;
    entry->pitch = pitch;
    entry->stamp = std::move(stamp);
    entry->run = run;
    // Published before it is decoded, so that others asking for this key wait instead of decoding
    // too. Whoever holds a replaced entry keeps it alive.
    kept_[key] = entry;
    return {entry, true};
}

void RecordingCache::decodeInto(std::unique_lock<std::mutex> &lock, const std::shared_ptr<Kept> &entry,
                                const SoundFile &file)
{
    lock.unlock();
    std::shared_ptr<const Recording> recording;
    std::optional<PlaybackError> error;
    try {
        // Read without the lock, as these fields no longer change once the entry is published.
        recording = std::make_shared<const Recording>(file, entry->path, entry->format, entry->pitch);
    } catch (const PlaybackError &failure) {
        error = failure;
    } catch (...) {
        lock.lock();
        // Ready with neither recording nor error tells the waiters to start over. The entry goes
        // from under every key that shares it, and the lock is held again before the exception
        // leaves.
        entry->ready = true;
        std::erase_if(kept_, [&entry](const auto &kept) { return kept.second == entry; });
        changed_.notify_all();
        throw;
    }
    lock.lock();
    entry->recording = std::move(recording);
    entry->error = std::move(error);
    entry->ready = true;
    changed_.notify_all();
    keepWithin();
}

std::shared_ptr<const RecordingCache::Kept> RecordingCache::decode(std::unique_lock<std::mutex> &lock,
                                                                   const SoundFile &file, MixFormat format,
                                                                   double pitch)
{
    const std::string key = keyOf(file, format, pitch);
    for (;;) {
        const auto [found, isNew] = seen(lock, key, file, format, pitch);
        const std::shared_ptr<Kept> entry = found;
        if (isNew) {
            decodeInto(lock, entry, file);
            return entry;
        }
        changed_.wait(lock, [&entry] { return entry->ready; });
        if (entry->recording || entry->error)
            return entry;
        // Its decoding gave up, and is no longer kept: once more, here.
    }
}

// Over either limit, all finished entries go at once, even the one just decoded; callers hold
// their own references. A second of 48 kHz stereo takes 48000 * 2 * 2 = 192,000 bytes, so with
// such heads the file limit is met first.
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

void RecordingCache::checkAgainLocked()
{
    // Entries stay, but their run number is now behind, so each has its stamp compared at its next
    // load.
    ++run_;
    folders_.clear();
    // The reason may have gone.
    std::erase_if(kept_, [](const auto &entry) { return entry.second->ready && entry.second->error; });
}

void RecordingCache::checkAgain()
{
    const std::lock_guard lock(mutex_);
    checkAgainLocked();
}

void RecordingCache::prepare(std::vector<SoundFile> files, MixFormat format, double pitch)
{
    {
        const std::lock_guard lock(mutex_);
        checkAgainLocked();
        ahead_.clear();
        std::set<std::string> seen;
        for (SoundFile &file : files) {
            if (seen.insert(keyOf(file, format, pitch)).second)
                ahead_.push_back({std::move(file), format, pitch});
        }
        if (!worker_.joinable() && !ahead_.empty())
            worker_ = std::thread([this] { work(); });
    }
    // Wakes the worker, and also awaitPrepared(), whose wait is over if the new list is empty.
    changed_.notify_all();
}

void RecordingCache::awaitPrepared()
{
    std::unique_lock lock(mutex_);
    // The queue alone is not enough: the last file leaves it before its decoding starts.
    changed_.wait(lock, [this] { return ahead_.empty() && !decodingAhead_; });
}

void RecordingCache::work()
{
    std::unique_lock lock(mutex_);
    while (!quitting_) {
        if (ahead_.empty()) {
            changed_.wait(lock);
            continue;
        }
        // A copy, because prepare() may clear the queue while decode() has let go of the lock.
        const Ahead next = ahead_.front();
        ahead_.pop_front();
        decodingAhead_ = true;
        try {
            decode(lock, next.file, next.format, next.pitch);
        } catch (...) {
            // Out of memory, say: the load at the tick tries again, and shows why.
        }
        decodingAhead_ = false;
        changed_.notify_all();
    }
}

} // namespace playback
