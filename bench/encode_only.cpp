// The encoder alone, as slogofon-say drives it: a WAV file read whole into
// memory, then written as TYPE through the program's own SoundWriter (the
// same libsndfile settings) in the blocks a render hands it. Prints the
// seconds of the writing alone, for bench/say_speed to hold a render
// against: what is left between the two is the program's own work.
//   encode_only IN.wav TYPE OUT
// IN.wav must be at the rate and in the layout a render of TYPE has.

#include "say/output_format.h"
#include "say/render_to_file.h"
#include "say/sound_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: encode_only IN.wav TYPE OUT\n");
        return 2;
    }
    SF_INFO info{};
    SNDFILE *in = sf_open(argv[1], SFM_READ, &info);
    if (!in) {
        std::fprintf(stderr, "encode_only: %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_short(in, samples.data(), info.frames);
    sf_close(in);
    if (got != info.frames) {
        std::fprintf(stderr, "encode_only: %s: read %lld of %lld frames\n", argv[1], static_cast<long long>(got),
                     static_cast<long long>(info.frames));
        return 1;
    }
    const say::OutputFormat *format = say::formatOfType(argv[2]);
    if (!format) {
        std::fprintf(stderr, "encode_only: no type \"%s\"; the types are %s\n", argv[2], say::knownTypes().c_str());
        return 2;
    }
    if (format->rateFor(info.samplerate) != info.samplerate) {
        std::fprintf(stderr, "encode_only: a render of %s is at %d Hz, not at %s's %d Hz\n", argv[2],
                     format->rateFor(info.samplerate), argv[1], info.samplerate);
        return 2;
    }
    const int fd = ::open(argv[3], O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(argv[3]);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        say::SoundWriter writer(fd, *format, playback::MixFormat{info.samplerate, info.channels});
        for (std::int64_t from = 0; from < info.frames; from += say::kBlockFrames) {
            const std::int64_t frames = std::min(say::kBlockFrames, info.frames - from);
            writer.write(std::span<const std::int16_t>(samples).subspan(static_cast<std::size_t>(from * info.channels),
                                                                        static_cast<std::size_t>(frames * info.channels)));
        }
        writer.finish();
    } catch (const say::SoundWriteError &error) {
        std::fprintf(stderr, "encode_only: %s: %s\n", argv[3], error.what());
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ::close(fd);
    std::printf("%.6f\n", took.count());
    return 0;
}
