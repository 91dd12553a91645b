// The mixer's work for one block against the number of voices it holds: a
// run's voices, one every 300 ms, each 0.5 s long, as a render holds them
// all to its end. A block is mixed in the middle of the run; its time must
// not grow with the voices before and after it, only with those it hears.

#include "playback/mixer.h"
#include "playback/recording.h"
#include "playback/scheduler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr playback::MixFormat kFormat{22050, 1};
constexpr std::int64_t kTickFrames = kFormat.rate * playback::kTickInterval.count() / 1000;
constexpr std::int64_t kBlockFrames = 4096;

void put(std::string &out, std::uint32_t value, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        out += static_cast<char>((value >> (8 * b)) & 0xFF);
}

// Half a second of a tone, decoded as a recording is.
std::shared_ptr<const playback::Recording> halfSecond()
{
    std::string data;
    for (int n = 0; n < kFormat.rate / 2; ++n)
        put(data, static_cast<std::uint16_t>(std::lround(8000 * std::sin(n * 0.05))), 2);
    std::string wav = "RIFF";
    put(wav, static_cast<std::uint32_t>(36 + data.size()), 4);
    wav += "WAVEfmt ";
    put(wav, 16, 4);
    put(wav, 1, 2);
    put(wav, 1, 2);
    put(wav, kFormat.rate, 4);
    put(wav, kFormat.rate * 2, 4);
    put(wav, 2, 2);
    put(wav, 16, 2);
    wav += "data";
    put(wav, static_cast<std::uint32_t>(data.size()), 4);
    wav += data;
    std::string pattern = (fs::temp_directory_path() / "mixer-bench-XXXXXX").string();
    const fs::path folder = mkdtemp(pattern.data());
    std::ofstream(folder / "a.wav", std::ios::binary) << wav;
    auto recording = std::make_shared<const playback::Recording>(playback::SoundFile{folder, "a.wav"}, kFormat);
    fs::remove_all(folder);
    return recording;
}

void MixOneBlock(benchmark::State &state)
{
    const auto voices = state.range(0);
    const auto recording = halfSecond();
    playback::Mixer mixer(kFormat);
    std::vector<playback::Mixer::VoiceId> ids;
    for (std::int64_t v = 0; v < voices; ++v) {
        ids.push_back(mixer.start(recording, v * kTickFrames));
        // Each player cuts its voice before at the next start of its own.
        if (v >= 2)
            mixer.cut(ids[static_cast<std::size_t>(v - 2)], v * kTickFrames);
    }
    std::vector<std::int16_t> block(kBlockFrames * kFormat.channels);
    const std::int64_t middle = voices / 2 * kTickFrames;
    for (auto _ : state) {
        mixer.mix(middle, block);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["voices"] = static_cast<double>(voices);
}

BENCHMARK(MixOneBlock)->Arg(100)->Arg(1000)->Arg(12000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
