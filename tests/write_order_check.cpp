// Loaded into slogofon-say by the tests (LD_PRELOAD): a file that is renamed
// must have been flushed to the disk after its last write, and closed. A
// rename that comes earlier is told on standard error, where the test reads
// it; the rename itself then goes ahead as asked.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FileId = std::pair<dev_t, ino_t>;

// Guards the set that unflushed() returns. Being a function's static, it is built on first use, so
// a write made while other libraries are still starting up finds it ready.
std::mutex &lock()
{
    static std::mutex once;
    return once;
}

// Files written since their last flush.
std::set<FileId> &unflushed()
{
    static std::set<FileId> files;
    return files;
}

// Pipes, terminals and closed descriptors give false and leave `id` untouched.
bool regularFile(int fd, FileId &id)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    id = {info.st_dev, info.st_ino};
    return true;
}

// The file is known by device and inode, so a write through one descriptor is cleared by a flush
// through another, and rename can look it up from a path. Takes lock(), so the caller must not
// hold it.
void marked(int fd, bool dirty)
{
    FileId id;
    if (!regularFile(fd, id))
        return;
    const std::lock_guard guard(lock());
    if (dirty)
        unflushed().insert(id);
    else
        unflushed().erase(id);
}

// Compares identities, not descriptor numbers: a duplicate or a second open of the same file
// counts too. Without /proc the answer is false.
bool openHere(const FileId &file)
{
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return false;
    bool open = false;
    while (const dirent *entry = ::readdir(fds)) {
        FileId id;
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(fds) &&
            regularFile(std::atoi(entry->d_name), id) && id == file)
            open = true;
    }
    ::closedir(fds);
    return open;
}

void tell(const char *what, const char *name)
{
    const std::string line = std::string("write_order_check: ") + name + " renamed " + what + "\n";
    const auto write = reinterpret_cast<ssize_t (*)(int, const void *, size_t)>(::dlsym(RTLD_NEXT, "write"));
    write(STDERR_FILENO, line.data(), line.size());
}

// Finds the definition that comes after this library; calling the plain name would enter the
// wrapper again.
template <typename Function> Function *next(const char *name)
{
    return reinterpret_cast<Function *>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *data, size_t size)
{
    static auto *real = next<ssize_t(int, const void *, size_t)>("write");
    const ssize_t wrote = real(fd, data, size);
    // A failed or empty write marks nothing, nor does one to descriptors 0 to 2, even when
    // redirected to a file.
    if (wrote > 0 && fd > STDERR_FILENO)
        marked(fd, true);
    return wrote;
}

int fdatasync(int fd)
{
    static auto *real = next<int(int)>("fdatasync");
    const int done = real(fd);
    // After a failed flush the file stays marked.
    if (done == 0)
        marked(fd, false);
    return done;
}

int fsync(int fd)
{
    static auto *real = next<int(int)>("fsync");
    const int done = real(fd);
    if (done == 0)
        marked(fd, false);
    return done;
}

int rename(const char *from, const char *to)
{
    static auto *real = next<int(const char *, const char *)>("rename");
    struct stat info {};
    // Must precede the real rename, after which `from` no longer names the file.
    if (::stat(from, &info) == 0 && S_ISREG(info.st_mode)) {
        const FileId id{info.st_dev, info.st_ino};
        bool dirty = false;
        {
            const std::lock_guard guard(lock());
            dirty = unflushed().count(id) > 0;
        }
        if (dirty)
            tell("before it was flushed", to);
        // Independent of the check above: one rename can be told twice.
        if (openHere(id))
            tell("while it was open", to);
    }
    return real(from, to);
}

} // extern "C"
