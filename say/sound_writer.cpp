/*
 * Encodes 16-bit samples into an open descriptor through libsndfile, whose file access is replaced
 * by callbacks. Samples pass from write() through the encoder to the write callback, which gathers
 * the bytes in the target's pending buffer until flush() hands them to the descriptor. The
 * callbacks can only return a count or a position, so they leave the system's error number in the
 * target, and the methods turn it into an exception. A whole file needs finish() as the last call.
 */
#include "sound_writer.h"

#include "write_all.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace say {

namespace {

template <typename Target> Target &targetOf(void *data)
{
    return *static_cast<Target *>(data);
}

// libvorbis moves all the sound it holds down after each block it codes: a
// long write costs as much again in copying. A few blocks at a time keep
// that small; the other encoders take any length alike.
sf_count_t framesPerWrite(const OutputFormat &format)
{
    constexpr sf_count_t kVorbisFrames = 4096;
    // 0 stands for no limit: write() then passes all its frames in one call.
    return (format.libraryFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS ? kVorbisFrames : 0;
}

// The encoders write a frame at a time, often a hundred bytes or so: held
// back up to this much, they cost the system a call now and then.
constexpr std::size_t kPendingBytes = std::size_t{1} << 16;

} // namespace

bool SoundWriter::Target::flush()
{
    if (pending.empty())
        return true;
    if (const int failed = writeAll(fd, pending.data(), pending.size())) {
        error = failed;
        return false;
    }
    pending.clear();
    return true;
}

SoundWriter::SoundWriter(int fd, const OutputFormat &format, const playback::MixFormat &layout)
    : target_{fd, 0, {}}, channels_(layout.channels), framesPerWrite_(framesPerWrite(format))
{
    using T = Target;
    // The callbacks capture nothing, as C function pointers must; their state comes through the
    // data pointer. That is the address of target_, so the writer must stay where it is while the
    // file is open.
    static SF_VIRTUAL_IO io = {
        [](void *data) -> sf_count_t {
            struct stat info {};
            T &target = targetOf<T>(data);
            // Bytes still held back would be missing from the size.
            if (!target.flush())
                return -1;
            if (::fstat(target.fd, &info) != 0) {
                target.error = errno;
                return -1;
            }
            return info.st_size;
        },
        [](sf_count_t offset, int whence, void *data) -> sf_count_t {
            T &target = targetOf<T>(data);
            // The held bytes belong at the old position, so they must go out before it moves.
            if (!target.flush())
                return -1;
            const off_t at = ::lseek(target.fd, offset, whence);
            if (at < 0)
                target.error = errno;
            return at;
        },
        [](void *buffer, sf_count_t count, void *data) -> sf_count_t {
            T &target = targetOf<T>(data);
            if (!target.flush())
                return 0;
            ssize_t got = 0;
            do {
                got = ::read(target.fd, buffer, static_cast<std::size_t>(count));
            } while (got < 0 && errno == EINTR);
            if (got < 0) {
                target.error = errno;
                return 0;
            }
            return got;
        },
        [](const void *buffer, sf_count_t count, void *data) -> sf_count_t {
            T &target = targetOf<T>(data);
            const auto size = static_cast<std::size_t>(count);
            // With 65000 bytes pending, 1000 more would make 66000, over 65536: the old ones go
            // out first and the new ones are held. A piece of 65536 or more is written directly;
            // anything pending has been flushed by then, so the order holds.
            if (target.pending.size() + size > kPendingBytes && !target.flush())
                return 0;
            if (size < kPendingBytes) {
                const auto *bytes = static_cast<const char *>(buffer);
                target.pending.insert(target.pending.end(), bytes, bytes + size);
                return count;
            }
            if (const int error = writeAll(target.fd, buffer, size)) {
                target.error = error;
                return 0;
            }
            return count;
        },
        [](void *data) -> sf_count_t {
            T &target = targetOf<T>(data);
            const off_t at = ::lseek(target.fd, 0, SEEK_CUR);
            if (at < 0) {
                target.error = errno;
                return at;
            }
            // The descriptor lags behind by what is pending: at 44 with 1000 bytes held, the
            // encoder is at 1044.
            return at + static_cast<sf_count_t>(target.pending.size());
        },
    };
    SF_INFO info{};
    info.samplerate = layout.rate;
    info.channels = layout.channels;
    info.format = format.libraryFormat;
    file_ = sf_open_virtual(&io, SFM_WRITE, &info, &target_);
    if (!file_)
        fail();
}

SoundWriter::~SoundWriter()
{
    // Still open only when finish() was not reached. Errors are ignored here, and what closing
    // leaves pending is dropped.
    if (file_)
        sf_close(file_);
}

void SoundWriter::fail()
{
    // The system's reason goes first, being the cause; the library knows only that a callback fell
    // short.
    if (target_.error != 0)
        throw SoundWriteError(std::strerror(target_.error), target_.error);
    throw SoundWriteError(sf_strerror(file_));
}

void SoundWriter::write(std::span<const std::int16_t> samples)
{
    const auto frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels_));
    // 131072 frames go to Vorbis as 32 pieces of 4096, to the others as one. With no samples the
    // piece may be 0, but then the loop does not start.
    const sf_count_t piece = framesPerWrite_ > 0 ? framesPerWrite_ : frames;
    for (sf_count_t at = 0; at < frames; at += piece) {
        const sf_count_t count = std::min(piece, frames - at);
        if (sf_writef_short(file_, samples.data() + at * channels_, count) != count || target_.error != 0)
            fail();
    }
}

void SoundWriter::finish()
{
    // Closing writes the header and what the encoder still holds.
    const int closed = sf_close(file_);
    // Cleared before anything can throw, or the destructor would close the file again.
    file_ = nullptr;
    // Closing writes through the callbacks too, so the last bytes may be pending only now.
    target_.flush();
    if (closed != 0 || target_.error != 0) {
        if (target_.error != 0)
            throw SoundWriteError(std::strerror(target_.error), target_.error);
        // The handle is gone, so the text comes from the number closing returned, not from fail().
        throw SoundWriteError(sf_error_number(closed));
    }
}

} // namespace say
