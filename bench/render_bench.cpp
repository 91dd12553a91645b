// Render speed of slogofon-say -w: a 10-minute text with the default
// recordings, from the sound string to the last byte of the WAV file, by
// the program's own render (the output file, the schedule, decoding each
// file once, mixing, libsndfile's writing). The counter audio_x is seconds
// of audio per second of work; the goal is at least 500.

#include "convert/sound_string.h"
#include "convert/utf8.h"
#include "playback/tick.h"
#include "say/exit_status.h"
#include "say/interrupts.h"
#include "say/output_format.h"
#include "say/render_to_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

const std::string prose = "Съешь же ещё этих мягких французских булок, да выпей чаю. "
                          "В чащах юга жил бы цитрус? Да, но фальшивый экземпляр! ";

// 2000 codes: ten minutes at one code per tick.
std::u32string tenMinutesOfCodes()
{
    const std::u32string piece = convert::toSoundString(convert::decodeUtf8(prose));
    std::u32string sounds;
    while (sounds.size() < 2000)
        sounds += piece;
    sounds.resize(2000);
    return sounds;
}

// Before the benchmark's threads, as the program does.
say::Interrupts &interrupts()
{
    static say::Interrupts once;
    return once;
}

// Argument 0 writes to /dev/null, 1 to a file in the temporary folder.
void Render10Minutes(benchmark::State &state)
{
    const std::u32string sounds = tenMinutesOfCodes();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "render_bench.wav";
    const std::string target = state.range(0) == 0 ? "/dev/null" : file.string();
    say::SoundJob job;
    job.sounds = sounds;
    job.folder = std::filesystem::path(SLOGOFON_SOUNDS);
    job.output = target;
    job.format = say::formatOfType("wav");
    job.interrupts = &interrupts();
    for (auto _ : state) {
        if (say::renderToFile(job) != say::statusOk) {
            state.SkipWithError("the render failed");
            break;
        }
    }
    std::filesystem::remove(file);
    // The run on the tick grid, without the last recording's ring.
    const double audioSeconds =
        static_cast<double>((sounds.size() - 1) * playback::kTickInterval.count()) / 1000;
    state.counters["audio_s"] = audioSeconds;
    state.counters["audio_x"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(Render10Minutes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    interrupts();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
