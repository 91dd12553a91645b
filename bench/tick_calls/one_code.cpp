// One code played from its tick on the live players, for bench/tick_calls/run
// to count under callgrind the calls between classes from the tick to the
// writes that take the sound to the server (pa_stream_write). A first run
// of the same code opens the output and decodes the recording, so that what
// is counted is a tick of a run that is under way.
//
// Usage: one_code SOUNDS_FOLDER CODE

#include "convert/utf8.h"
#include "playback/device/device_output.h"
#include "playback/live_player.h"
#include "playback/scheduler.h"

#include <valgrind/callgrind.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

// A run of the one code; `counted`, from its tick to its end.
void tickToTheEnd(playback::Scheduler &schedule, const playback::DeviceOutput &output, bool counted)
{
    schedule.start();
    // The first tick comes a period after the start, time for the recordings
    // to be decoded ahead (longer here: callgrind is slow).
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (counted)
        CALLGRIND_START_INSTRUMENTATION;
    schedule.tick(std::chrono::steady_clock::now());
    while (output.sounding())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (counted)
        CALLGRIND_STOP_INSTRUMENTATION;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: one_code SOUNDS_FOLDER CODE\n");
        return 2;
    }
    const std::u32string code = convert::decodeUtf8(argv[2]);
    if (code.size() != 1) {
        std::fprintf(stderr, "one_code: CODE is one character\n");
        return 2;
    }
    auto output = std::make_shared<playback::DeviceOutput>();
    playback::LivePlayer mp(output);
    playback::LivePlayer mp1(output);
    playback::Scheduler schedule(mp, mp1, code, argv[1]);
    try {
        tickToTheEnd(schedule, *output, false);
        tickToTheEnd(schedule, *output, true);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "one_code: %s\n", error.what());
        return 1;
    }
    return 0;
}
