/*
 * Lays a run's recordings out on a mixer and writes their sum to a file descriptor as a WAV file.
 * Adding and cutting go straight to the mixer; writing first checks the length against the 32-bit
 * size fields, then sends a finished header, then mixes and sends one block at a time. The sizes
 * come from the mixer's end frame before any sample is mixed, so the output is never sought back
 * into and may be a pipe.
 */
#include "mixdown.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

namespace playback {

namespace {

// About 0.7 s of 44.1 kHz: large enough for few writes, small enough for
// steady progress and little memory.
constexpr std::int64_t kBlockFrames = 1 << 15;
constexpr std::int64_t kWavHeaderBytes = 44;

// Low byte first whatever the machine's order, as WAV wants. The pointer is taken by reference and
// left after the field, so that successive calls lay out the header.
void put16(std::uint8_t *&out, std::uint32_t value)
{
    *out++ = static_cast<std::uint8_t>(value & 0xFF);
    *out++ = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void put32(std::uint8_t *&out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The array of 5 is four letters and the terminator, which is not copied; a tag of another length
// does not compile.
void putTag(std::uint8_t *&out, const char (&tag)[5])
{
    out = std::copy(tag, tag + 4, out);
}

void writeAll(int fd, const std::uint8_t *data, std::size_t size)
{
    // write() may take only part of the data, so the rest is offered again until none is left.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            // A signal came before anything was written: the same bytes are tried again.
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

Mixer::VoiceId Mixdown::add(std::shared_ptr<const Recording> recording, std::int64_t start)
{
    return mixer_.start(std::move(recording), start);
}

void Mixdown::cut(Mixer::VoiceId voice, std::int64_t at)
{
    mixer_.cut(voice, at);
}

std::int64_t Mixdown::wavFrameLimit(const MixFormat &format)
{
    // The RIFF size field counts all but its own 8 bytes in 32 bits.
    const std::int64_t largestData = std::numeric_limits<std::uint32_t>::max() - (kWavHeaderBytes - 8);
    // Two bytes a sample: in stereo 4294967259 / 4 gives 1073741814 whole frames. The channels
    // must not be 0.
    return largestData / (std::int64_t{2} * format.channels);
}

bool Mixdown::write(int fd, const std::function<bool(double)> &progress) const
{
    const std::int64_t total = frames();
    if (total > wavFrameLimit(format()))
        throw std::length_error("too long for a WAV file");
    const int channels = format().channels;
    // The check above keeps this product, and the header's 36 bytes added to it below, within 32
    // bits.
    const auto dataBytes = static_cast<std::uint32_t>(total * channels * 2);

    std::uint8_t header[kWavHeaderBytes];
    std::uint8_t *out = header;
    putTag(out, "RIFF");
    put32(out, static_cast<std::uint32_t>(kWavHeaderBytes - 8) + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, static_cast<std::uint32_t>(channels));
    put32(out, static_cast<std::uint32_t>(format().rate));
    // Bytes per second, for example 44100 * 2 * 2 = 176400; the next field is the bytes of one
    // frame, 4 in stereo.
    put32(out, static_cast<std::uint32_t>(format().rate * channels * 2));
    put16(out, static_cast<std::uint32_t>(channels * 2));
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    writeAll(fd, header, sizeof header);

    std::vector<std::int16_t> sum;
    std::vector<std::uint8_t> bytes;
    // The last block is shorter: 40000 frames go as 32768 and 7232. With no frames the file is the
    // header alone and progress is never called.
    for (std::int64_t from = 0; from < total; from += kBlockFrames) {
        const std::int64_t to = std::min(total, from + kBlockFrames);
        sum.resize(static_cast<std::size_t>((to - from) * channels));
        mixer_.mix(from, sum);
        bytes.resize(sum.size() * 2);
        std::uint8_t *byte = bytes.data();
        for (const std::int16_t value : sum) {
            // Unsigned before the split, so that a negative sample gives its two's complement
            // bytes: -2 is 0xFFFE, written FE FF.
            const auto sample = static_cast<std::uint16_t>(value);
            *byte++ = static_cast<std::uint8_t>(sample & 0xFF);
            *byte++ = static_cast<std::uint8_t>(sample >> 8);
        }
        writeAll(fd, bytes.data(), bytes.size());
        if (progress && !progress(static_cast<double>(to) / static_cast<double>(total)))
            return false;
    }
    return true;
}

} // namespace playback
