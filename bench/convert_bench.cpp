// Conversion throughput on UTF-8 input, the way text arrives from the window
// and the command line: the one way from text to sounds, on pieces repeated
// and on real text (fortunes-ru), line by line as slogofon-say --codes takes it.

#include "convert/sound_stream.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Only whole pieces are added, so a two-byte Cyrillic letter is never split, and the text may run
// past the size asked for by less than one piece: 65536 bytes of "1234567890" come out as 65540.
// The reserve allows for that. An empty piece would loop forever.
std::string repeatTo(std::string_view piece, std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    return text;
}

const std::string prose = "Съешь же ещё этих мягких французских булок, да выпей чаю. "
                          "В чащах юга жил бы цитрус? Да, но фальшивый экземпляр! "
                          "Любя, съешь щипцы, — вздохнёт мэр, — кайф жгуч. ";

// The input is built once, outside the timed loop. The result string is made and freed in each
// pass, so its allocation counts in the time.
void convertUtf8(benchmark::State &state, std::string_view piece)
{
    const std::string text = repeatTo(piece, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string sounds = convert::soundsOf(text);
        benchmark::DoNotOptimize(sounds.data());
    }
    // Counts the real length of the text, not the size asked for, since the last piece may
    // overshoot it.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void Prose(benchmark::State &state) { convertUtf8(state, prose); }
// At two bytes a letter, the 64 KiB size is one run of 32768 letters.
void RunOfOneConsonant(benchmark::State &state) { convertUtf8(state, "н"); }
void RunOfSoftSigns(benchmark::State &state) { convertUtf8(state, "ь"); }
void SoftPairs(benchmark::State &state) { convertUtf8(state, "нь"); }
void Digits(benchmark::State &state) { convertUtf8(state, "1234567890"); }
void Separators(benchmark::State &state) { convertUtf8(state, ".,!? "); }

// The lines of fortunes-ru, where the branch predictor cannot learn the text.
void Fortunes(benchmark::State &state)
{
    const std::filesystem::path folder = "/usr/share/games/fortunes/ru";
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    if (std::filesystem::is_directory(folder)) {
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // is_regular_file() follows links, so a link to a text passes it and has to be ruled
            // out by name.
            if (name.ends_with(".dat") || name.ends_with(".u8") || !entry.is_regular_file())
                continue;
            std::ifstream file(entry.path());
            for (std::string line; std::getline(file, line);) {
                if (line != "%") {
                    // The 1 is the newline that getline drops. The size must be taken before the
                    // move below, which leaves the line's content unspecified.
                    bytes += line.size() + 1;
                    lines.push_back(std::move(line));
                }
            }
        }
    }
    if (lines.empty()) {
        // SkipWithError does not leave the function, hence the return.
        state.SkipWithError("needs fortunes-ru (tools/install-deps test)");
        return;
    }
    // One stream and one output string serve all lines and passes, and finish() closes each line
    // before the next is added.
    convert::SoundStream stream;
    std::string sounds;
    for (auto _ : state) {
        for (const std::string &line : lines) {
            (void)stream.add(line, sounds);
            (void)stream.finish(sounds);
            sounds += '\n';
            // Keeps the output near 64 KiB however many passes run. The check follows a whole
            // line, so the string may exceed the limit by that line's sounds.
            if (sounds.size() > (std::size_t{1} << 16))
                sounds.clear();
        }
        benchmark::DoNotOptimize(sounds.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(Fortunes)->Unit(benchmark::kMillisecond);

// 64 KiB to 4 MiB: the time per byte must stay flat.
#define SIZES RangeMultiplier(4)->Range(64 << 10, 4 << 20)->Unit(benchmark::kMillisecond)
// Runs at 64 KiB, 256 KiB, 1 MiB and 4 MiB.
BENCHMARK(Prose)->SIZES;
BENCHMARK(RunOfOneConsonant)->SIZES;
BENCHMARK(RunOfSoftSigns)->SIZES;
BENCHMARK(SoftPairs)->SIZES;
BENCHMARK(Digits)->SIZES;
BENCHMARK(Separators)->SIZES;

} // namespace
