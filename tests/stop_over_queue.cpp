// Стоп writes over the sound already queued on the sound server: right after
// a cut to be heard at once, the voice sounds no more in what the output has
// mixed, although the server still holds some 80 ms of it. A cut placed
// after the queue would still sound there. No time is measured; a busy
// machine may let the queue run dry once, so the cut is tried five times.
//
// Usage: stop_over_queue SOUNDS_FOLDER   (which holds a long tone.wav; run on
// a sound server of its own by stop_over_queue_test.sh). Prints one line per
// Стоп and exits 1 when every Стоп waited for the queue.

#include "playback/device/device_output.h"
#include "playback/playback_error.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char **argv)
{
    using namespace std::chrono_literals;
    if (argc != 2) {
        std::fprintf(stderr, "usage: stop_over_queue SOUNDS_FOLDER\n");
        return 2;
    }
    playback::DeviceOutput output;
    try {
        const auto tone = output.load({argv[1], "tone.wav"});
        int overQueue = 0;
        for (int i = 0; i < 5; ++i) {
            const auto voice = output.start(tone, std::chrono::steady_clock::now());
            // Heard by now, and queued on the server well past it.
            std::this_thread::sleep_for(400ms);
            if (!output.sounding(voice)) {
                std::printf("stop %d: the tone did not sound\n", i);
                continue;
            }
            output.cut(voice, std::nullopt);
            const bool still = output.sounding(voice);
            std::printf("stop %d: %s\n", i, still ? "the tone still sounds in what is queued" : "written over the queue");
            overQueue += still ? 0 : 1;
            std::this_thread::sleep_for(100ms);
        }
        return overQueue > 0 ? 0 : 1;
    } catch (const playback::PlaybackError &error) {
        std::fprintf(stderr, "stop_over_queue: %s\n", error.what());
        return 1;
    }
}
