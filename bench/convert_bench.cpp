// Conversion throughput on UTF-8 input, the way text arrives from the window
// and the command line: decode, convert, encode.

#include "convert/sound_string.h"
#include "convert/utf8.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Appends whole pieces only, so a multi-byte letter is not cut and the text can run past the asked
// size: 65536 bytes of a 10-byte piece become 65540. The piece must not be empty, or the loop
// would not end.
std::string repeatTo(std::string_view piece, std::size_t bytes)
{
    std::string text;
    // Room for the overshoot of the last piece, so the appends do not reallocate.
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    return text;
}

const std::string prose = "Съешь же ещё этих мягких французских булок, да выпей чаю. "
                          "В чащах юга жил бы цитрус? Да, но фальшивый экземпляр! "
                          "Любя, съешь щипцы, — вздохнёт мэр, — кайф жгуч. ";

void convertUtf8(benchmark::State &state, std::string_view piece)
{
    // Built before the loop, so that its cost stays out of the timing.
    const std::string text = repeatTo(piece, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string sounds = convert::encodeUtf8(convert::toSoundString(convert::decodeUtf8(text)));
        benchmark::DoNotOptimize(sounds.data());
    }
    // Counts input bytes by the text's real size, which can exceed the requested range.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void Prose(benchmark::State &state) { convertUtf8(state, prose); }
void RunOfOneConsonant(benchmark::State &state) { convertUtf8(state, "н"); }
void RunOfSoftSigns(benchmark::State &state) { convertUtf8(state, "ь"); }
void SoftPairs(benchmark::State &state) { convertUtf8(state, "нь"); }
void Digits(benchmark::State &state) { convertUtf8(state, "1234567890"); }
void Separators(benchmark::State &state) { convertUtf8(state, ".,!? "); }

// 64 KiB to 4 MiB: the time per byte must stay flat.
#define SIZES RangeMultiplier(4)->Range(64 << 10, 4 << 20)->Unit(benchmark::kMillisecond)
// Four sizes each: 64 KiB, 256 KiB, 1 MiB and 4 MiB.
BENCHMARK(Prose)->SIZES;
BENCHMARK(RunOfOneConsonant)->SIZES;
BENCHMARK(RunOfSoftSigns)->SIZES;
BENCHMARK(SoftPairs)->SIZES;
BENCHMARK(Digits)->SIZES;
BENCHMARK(Separators)->SIZES;

} // namespace
