/*
 * Holds a voice folder for one recorder through an exclusive flock on a file inside it. The
 * constructor either ends with the lock held or throws; the open descriptor is the lock, so
 * closing it, by the destructor or by the process ending, lets the folder go.
 */
#include "folder_lock.h"

#include "voice_folder.h"
#include "messages/record_texts.h"
#include "messages/system_reason.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace record {

FolderLock::FolderLock(const std::filesystem::path &folder)
{
    const std::filesystem::path file = folder / kFileName;
    // O_CLOEXEC matters for the lock: a program started from here would otherwise inherit the
    // descriptor and keep the folder held after the recorder ends.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // The folder exists: what failed is its lock file (a folder that is read only, say).
    if (fd_ < 0)
        throw FolderError(messages::Message(messages::record::cannotLockFolder,
                                            {"«" + file.string() + "»", messages::systemReason(errno)}));
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close(), which may overwrite errno.
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK)
            throw FolderError(messages::Message(messages::record::openElsewhere, {"«" + folder.string() + "»"}));
        throw FolderError(messages::Message(messages::record::cannotLockFolder,
                                            {"«" + file.string() + "»", messages::systemReason(error)}));
    }
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace record
