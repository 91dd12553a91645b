// Loaded into slogofon-say by the tests (LD_PRELOAD): the file system as
// some machines have it, asked for by the environment.
//  - SLOGOFON_NO_TMPFILE=1: no unnamed files, as on a file system without
//    O_TMPFILE (the open fails with EOPNOTSUPP);
//  - SLOGOFON_LINK_ERRNO=N: every linkat fails with errno N.

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

template <typename Function> Function *next(const char *name)
{
    return reinterpret_cast<Function *>(::dlsym(RTLD_NEXT, name));
}

bool refused(int flags)
{
    const char *asked = std::getenv("SLOGOFON_NO_TMPFILE");
    return (flags & O_TMPFILE) == O_TMPFILE && asked && *asked == '1';
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int))
                                                                       : 0;
}

} // namespace

extern "C" {

int open(const char *path, int flags, ...)
{
    static auto *real = next<int(const char *, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    if (refused(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    static auto *real = next<int(const char *, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    if (refused(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(path, flags, mode);
}

int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    static auto *real = next<int(int, const char *, int, const char *, int)>("linkat");
    if (const char *error = std::getenv("SLOGOFON_LINK_ERRNO")) {
        errno = std::atoi(error);
        return -1;
    }
    return real(fromFolder, from, toFolder, to, flags);
}

} // extern "C"
