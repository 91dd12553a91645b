#include "recording.h"

#include "playback_error.h"
#include "recording_lookup.h"

#include "messages/player_texts.h"
#include "messages/system_reason.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace playback {

namespace {

namespace texts = messages::player;

[[noreturn]] void fail(const SoundFile &file, messages::Message reason)
{
    throw cannotOpen(file, std::move(reason));
}

[[noreturn]] void failUnplayable(const SoundFile &file, messages::Message why)
{
    fail(file, messages::Message(texts::notPlayable, {std::move(why)}));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

private:
    int fd_;
};

// The bytes of the recording, read by hand so that a missing file names its
// reason and a pipe is refused instead of waited on.
std::string readRecording(const SoundFile &file)
{
    const auto path = recordingPath(file);
    if (!path)
        fail(file, messages::systemReason(ENOENT));
    const int fd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fail(file, messages::systemReason(errno));
    const FileDescriptor owner(fd);

    struct stat info {};
    if (::fstat(fd, &info) != 0)
        fail(file, messages::systemReason(errno));
    if (S_ISDIR(info.st_mode))
        fail(file, messages::systemReason(EISDIR));
    if (!S_ISREG(info.st_mode))
        fail(file, messages::Message(texts::notRegularFile));
    if (info.st_size == 0)
        failUnplayable(file, messages::Message(texts::emptyFile));
    // Six minutes of 24-bit 96 kHz stereo, the richest recording that can
    // still open within the longest sound: anything larger would be read
    // whole only to be refused.
    constexpr std::size_t kLargest = 256u << 20;
    if (static_cast<std::size_t>(info.st_size) > kLargest)
        failUnplayable(file, messages::Message(texts::tooLarge));

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            return bytes;
        if (count > 0)
            bytes.append(buffer, static_cast<std::size_t>(count));
        else if (errno != EINTR)
            fail(file, messages::systemReason(errno));
        if (bytes.size() > kLargest) // grown since
            failUnplayable(file, messages::Message(texts::tooLarge));
    }
}

[[noreturn]] void failTooLong(const SoundFile &file)
{
    failUnplayable(file, messages::Message(texts::longerThanSixMinutes));
}

// libsndfile reading the bytes already in memory.
struct MemoryFile {
    const std::string &bytes;
    sf_count_t position = 0;
};

SF_VIRTUAL_IO memoryIo()
{
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void *data) { return static_cast<sf_count_t>(static_cast<MemoryFile *>(data)->bytes.size()); };
    io.seek = [](sf_count_t offset, int whence, void *data) {
        auto *file = static_cast<MemoryFile *>(data);
        const auto size = static_cast<sf_count_t>(file->bytes.size());
        sf_count_t to = offset;
        if (whence == SEEK_CUR)
            to += file->position;
        else if (whence == SEEK_END)
            to += size;
        file->position = std::clamp<sf_count_t>(to, 0, size);
        return file->position;
    };
    io.read = [](void *target, sf_count_t count, void *data) {
        auto *file = static_cast<MemoryFile *>(data);
        const sf_count_t left = static_cast<sf_count_t>(file->bytes.size()) - file->position;
        const sf_count_t taken = std::clamp<sf_count_t>(count, 0, left);
        std::memcpy(target, file->bytes.data() + file->position, static_cast<std::size_t>(taken));
        file->position += taken;
        return taken;
    };
    io.write = [](const void *, sf_count_t, void *) -> sf_count_t { return 0; };
    io.tell = [](void *data) { return static_cast<MemoryFile *>(data)->position; };
    return io;
}

struct CloseSndfile {
    void operator()(SNDFILE *file) const { sf_close(file); }
};

messages::Message decoderReason(SNDFILE *file)
{
    std::string reason = sf_strerror(file);
    while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n'))
        reason.pop_back();
    return reason.empty() ? messages::Message(texts::unknownErrorCode) : messages::Message(reason);
}

// The file's sound as floats in its own rate and layout, read no further
// than six minutes: a damaged header may claim any length, or none.
std::vector<float> decode(const SoundFile &file, const std::string &bytes, SF_INFO &info)
{
    MemoryFile memory{bytes};
    SF_VIRTUAL_IO io = memoryIo();
    info = SF_INFO{};
    std::unique_ptr<SNDFILE, CloseSndfile> sound(sf_open_virtual(&io, SFM_READ, &info, &memory));
    if (!sound)
        failUnplayable(file, decoderReason(nullptr));
    if (info.samplerate < 1000 || info.samplerate > 384000 || info.channels < 1 || info.channels > 64)
        failUnplayable(file, messages::Message(texts::unusualLayout,
                                               {std::to_string(info.samplerate), std::to_string(info.channels)}));
    const sf_count_t most = sf_count_t{Recording::kLongestSeconds} * info.samplerate;
    if (info.frames > most && info.frames != SF_COUNT_MAX)
        failTooLong(file);
    // Clipped to full scale, as integer samples would be.
    sf_command(sound.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);

    std::vector<float> samples;
    constexpr sf_count_t kBlock = 1 << 14;
    std::vector<float> block(static_cast<std::size_t>(kBlock * info.channels));
    sf_count_t frames = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(sound.get(), block.data(), kBlock);
        if (got <= 0)
            break;
        frames += got;
        if (frames > most)
            failTooLong(file);
        samples.insert(samples.end(), block.begin(), block.begin() + got * info.channels);
    }
    if (frames == 0)
        failUnplayable(file, messages::Message(texts::holdsNoSound));
    return samples;
}

// The file's channels to the mix's: mono to every side, the first two of
// more to a stereo mix, all averaged into a mono one.
std::vector<float> toLayout(const std::vector<float> &samples, int from, int to)
{
    if (from == to)
        return samples;
    const std::size_t frames = samples.size() / static_cast<std::size_t>(from);
    std::vector<float> out(frames * static_cast<std::size_t>(to));
    for (std::size_t f = 0; f < frames; ++f) {
        const float *in = &samples[f * static_cast<std::size_t>(from)];
        float *target = &out[f * static_cast<std::size_t>(to)];
        if (to == 1) {
            float sum = 0;
            for (int c = 0; c < from; ++c)
                sum += in[c];
            target[0] = sum / static_cast<float>(from);
        } else {
            for (int c = 0; c < to; ++c)
                target[c] = from == 1 ? in[0] : c < from ? in[c] : 0.0f;
        }
    }
    return out;
}

std::vector<float> toRate(const SoundFile &file, std::vector<float> samples, int channels, int from, int to)
{
    if (from == to)
        return samples;
    const double ratio = static_cast<double>(to) / from;
    const auto frames = static_cast<long>(samples.size() / static_cast<std::size_t>(channels));
    std::vector<float> out(static_cast<std::size_t>((static_cast<double>(frames) * ratio + 64) * channels));
    SRC_DATA data{};
    data.data_in = samples.data();
    data.input_frames = frames;
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size() / static_cast<std::size_t>(channels));
    data.src_ratio = ratio;
    if (const int error = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, channels); error != 0)
        failUnplayable(file, messages::Message(std::string(src_strerror(error))));
    out.resize(static_cast<std::size_t>(data.output_frames_gen * channels));
    return out;
}

} // namespace

Recording::Recording(const SoundFile &file, MixFormat format) : format_(format)
{
    const std::string bytes = readRecording(file);
    SF_INFO info{};
    const std::vector<float> decoded = decode(file, bytes, info);
    const std::vector<float> mixed = toRate(file, toLayout(decoded, info.channels, format.channels),
                                            format.channels, info.samplerate, format.rate);
    samples_.reserve(mixed.size());
    for (const float value : mixed)
        samples_.push_back(static_cast<std::int16_t>(std::lround(std::clamp(value * 32768.0f, -32768.0f, 32767.0f))));
    if (samples_.empty())
        failUnplayable(file, messages::Message(texts::holdsNoSound));
}

} // namespace playback
