// Render speed of slogofon-say -w: a 10-minute text with the default
// recordings, from the sound string to the last byte of the WAV file
// (opening the decoder, the schedule, decoding each file once, mixing,
// writing). The counter audio_x is seconds of audio per second of work;
// the goal is at least 500.

#include "convert/sound_string.h"
#include "convert/utf8.h"
#include "playback/render_player.h"
#include "playback/run_loop.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

const std::string prose = "Съешь же ещё этих мягких французских булок, да выпей чаю. "
                          "В чащах юга жил бы цитрус? Да, но фальшивый экземпляр! ";

// 2000 codes: ten minutes at one code per 300 ms.
std::u32string tenMinutesOfCodes()
{
    const std::u32string piece = convert::toSoundString(convert::decodeUtf8(prose));
    std::u32string sounds;
    while (sounds.size() < 2000)
        sounds += piece;
    sounds.resize(2000);
    return sounds;
}

// Argument 0 writes to /dev/null, 1 to a file in the temporary folder.
void Render10Minutes(benchmark::State &state)
{
    const std::u32string sounds = tenMinutesOfCodes();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "render_bench.wav";
    double audioSeconds = 0;
    for (auto _ : state) {
        playback::Render render(playback::MixFormat{44100, 2});
        playback::RenderPlayer mp(render);
        playback::RenderPlayer mp1(render);
        const playback::RunResult result =
            playback::RunLoop(mp, mp1, render.clock(), SLOGOFON_SOUNDS).run(sounds, {});
        if (result.failures > 0) {
            state.SkipWithError("a recording failed");
            break;
        }
        const int fd = state.range(0) == 0 ? ::open("/dev/null", O_WRONLY)
                                           : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        render.mixdown().write(fd);
        ::close(fd);
        audioSeconds = static_cast<double>(render.mixdown().frames()) / 44100;
    }
    std::filesystem::remove(file);
    state.counters["audio_s"] = audioSeconds;
    state.counters["audio_x"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(Render10Minutes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
