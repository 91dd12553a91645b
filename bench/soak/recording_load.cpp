// How long the live player takes to open each recording given, and how much
// memory that costs: what a tick waits for a long or huge file.
//
// Usage: recording_load FILE...   (SDL's dummy output)

#include "playback/playback_error.h"
#include "playback/live_player.h"
#include "playback/device/device_output.h"

#include <chrono>
#include "process_status.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

} // namespace

int main(int argc, char **argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = std::make_shared<playback::DeviceOutput>();
    device->open();
    playback::LivePlayer player(device);
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        player.setFileName({path.parent_path(), path.filename().string()});
        const long rssBefore = statusKiB("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        std::string outcome = "opened";
        try {
            player.open();
        } catch (const playback::PlaybackError &error) {
            outcome = error.what();
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("recording_load %s (%ju bytes): %.1f ms, rss %ld -> %ld KiB, peak %ld KiB: %s\n",
                    path.filename().c_str(), static_cast<std::uintmax_t>(std::filesystem::file_size(path)), ms,
                    rssBefore, statusKiB("VmRSS"), statusKiB("VmHWM"), outcome.c_str());
        player.close();
    }
    return 0;
}
