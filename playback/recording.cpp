#include "recording.h"

#include "device_error.h"
#include "recording_lookup.h"

#include "messages/player_texts.h"
#include "messages/system_reason.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cerrno>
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

[[noreturn]] void failUnplayable(const SoundFile &file, messages::Text why)
{
    fail(file, messages::Message(texts::notPlayable, {messages::Message(why)}));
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

// The bytes of the recording, read by hand: SDL's own reading names no reason
// for a missing file, and would wait forever on a pipe.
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
        failUnplayable(file, texts::emptyFile);
    // Six minutes of 24-bit 96 kHz stereo, the richest recording that can
    // still open within the longest sound: anything larger would be read
    // whole only to be refused.
    constexpr std::size_t kLargest = 256u << 20;
    if (static_cast<std::size_t>(info.st_size) > kLargest)
        failUnplayable(file, texts::tooLarge);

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
            failUnplayable(file, texts::tooLarge);
    }
}

// Six minutes of the mix at 48 kHz, 16-bit stereo: far past any tick.
constexpr std::uint32_t kLongestSound = 64u << 20;

[[noreturn]] void failTooLong(const SoundFile &file)
{
    failUnplayable(file, texts::longerThanSixMinutes);
}

// The length in seconds that a WAV file's sound has, as SDL reads it.
std::optional<double> waveSeconds(const std::string &bytes)
{
    SDL_RWops *source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_AudioSpec spec{};
    Uint8 *samples = nullptr;
    Uint32 length = 0;
    if (!source || !SDL_LoadWAV_RW(source, 1, &spec, &samples, &length))
        return std::nullopt; // SDL_mixer's own load names the reason
    SDL_FreeWAV(samples);
    const int bytesPerFrame = spec.channels * static_cast<int>(SDL_AUDIO_BITSIZE(spec.format) / 8);
    if (bytesPerFrame <= 0 || spec.freq <= 0)
        return std::nullopt;
    return static_cast<double>(length) / bytesPerFrame / spec.freq;
}

// The length that a compressed recording (Ogg, MP3, ...) gives in its
// headers or frames, without decoding it: negative when its decoder cannot
// tell (MIDI), none when SDL_mixer knows no such music.
std::optional<double> musicSeconds(const std::string &bytes)
{
    SDL_RWops *source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Music *music = source ? Mix_LoadMUS_RW(source, 1) : nullptr;
    if (!music)
        return std::nullopt;
    const double seconds = Mix_MusicDuration(music);
    Mix_FreeMusic(music);
    return seconds;
}

// SDL_mixer decodes a recording and converts it to the mix whole before its
// length can be checked: a small file of slow 8-bit sound, of compressed
// silence or of MIDI would open as half an hour or more, taking seconds and
// hundreds of MB at each tick that plays it. The file says how long it is;
// this asks first.
void refuseLongBeforeDecoding(const SoundFile &file, const std::string &bytes)
{
    std::optional<double> seconds;
    if (bytes.starts_with("RIFF") || bytes.starts_with("RF64") || bytes.starts_with("WAVE"))
        seconds = waveSeconds(bytes);
    else
        seconds = musicSeconds(bytes);
    // 37 bytes of MIDI can hold a note for hours.
    if (seconds && *seconds < 0)
        failUnplayable(file, texts::lengthUnknown);
    int mixRate = 0;
    Uint16 mixFormat = 0;
    int mixChannels = 0;
    if (!seconds || Mix_QuerySpec(&mixRate, &mixFormat, &mixChannels) == 0)
        return;
    const double mixBytes = *seconds * mixRate * mixChannels * (SDL_AUDIO_BITSIZE(mixFormat) / 8);
    if (mixBytes > kLongestSound)
        failTooLong(file);
}

} // namespace

void Recording::FreeChunk::operator()(Mix_Chunk *chunk) const
{
    Mix_FreeChunk(chunk);
}

Recording::Recording(const SoundFile &file)
{
    const std::string bytes = readRecording(file);
    // SDL_mixer's FLAC reader crashes on some damaged files; a recording of
    // ours is a WAV, and no other format is worth that risk.
    if (bytes.starts_with("fLaC"))
        failUnplayable(file, texts::flacNotRead);
    // These readers make minutes of sound out of a few damaged bytes (an AIFF
    // of 8 KB that says 10 Hz), and take seconds to do it at every tick that
    // plays it; neither can be asked the length first.
    if (bytes.starts_with("Creative Voice File"))
        failUnplayable(file, texts::vocNotRead);
    if (bytes.starts_with("FORM"))
        failUnplayable(file, texts::aiffNotRead);
    refuseLongBeforeDecoding(file, bytes);

    SDL_ClearError();
    SDL_RWops *source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    chunk_.reset(source ? Mix_LoadWAV_RW(source, 1) : nullptr);
    if (!chunk_) {
        const std::string reason = SDL_GetError();
        fail(file, messages::Message(texts::notPlayable, {reason.empty() ? messages::Message(texts::unknownErrorCode)
                                                                         : messages::Message(reason)}));
    }
    if (chunk_->alen == 0)
        failUnplayable(file, texts::holdsNoSound);
    // A damaged header can make a few bytes open as many minutes of sound,
    // held in memory and decoded again at every tick that plays it.
    if (chunk_->alen > kLongestSound)
        failTooLong(file);
}

Recording::~Recording() = default;

std::span<const std::int16_t> Recording::samples() const
{
    // SDL's allocations are aligned for any sample type.
    return {reinterpret_cast<const std::int16_t *>(chunk_->abuf), chunk_->alen / sizeof(std::int16_t)};
}

} // namespace playback
