// An hour of playing (12000 ticks) on the virtual clock, with
// players that only check what is done to them: every tick must open its own
// code on its own player at its own time, cutting the one that player held.
// Prints the process's memory as the hour goes on; exits 1 when the grid broke.
//
// Usage: hour_run [TICKS]   (default 12000)

#include "convert/sound_string.h"
#include "playback/scheduler.h"

#include "process_status.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr long kTickMs = playback::kTickInterval.count();

struct Clock {
    long now = 0; // ms
    long faults = 0;
};

// Checks each call against what the grid says should happen now.
class GridPlayer : public playback::Player {
public:
    GridPlayer(int parity, Clock &clock) : parity_(parity), clock_(clock) {}

    void setFileName(const playback::SoundFile &file) override { file_ = file.name; }
    void open() override
    {
        const long tick = clock_.now / kTickMs;
        // Opening cuts what the player held: two ticks ago, by the grid.
        if (clock_.now % kTickMs != 0 || tick % 2 != parity_ || (lastTick_ >= 0 && tick != lastTick_ + 2))
            ++clock_.faults;
        holding_ = true;
        lastTick_ = tick;
        ++opens;
    }
    void play() override
    {
        if (!holding_ || clock_.now / kTickMs != lastTick_)
            ++clock_.faults;
    }
    void close() override { holding_ = false; }

    const std::string &file() const { return file_; }
    long opens = 0;

private:
    int parity_;
    Clock &clock_;
    std::string file_;
    bool holding_ = false;
    long lastTick_ = -1;
};

} // namespace

int main(int argc, char **argv)
{
    const long ticks = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 12000;
    std::u32string text;
    std::u32string sounds;
    while (static_cast<long>(sounds.size()) < ticks) {
        text += U"съешь же ещё этих мягких французских булок, да выпей чаю. 1+2=3 № 5% ";
        sounds = convert::toSoundString(text);
    }
    sounds.resize(static_cast<std::size_t>(ticks));

    Clock clock;
    GridPlayer mp(0, clock);
    GridPlayer mp1(1, clock);
    playback::Scheduler run(mp, mp1, sounds);

    const long rssAtStart = statusKiB("VmRSS");
    run.start();
    long played = 0;
    while (run.running()) {
        clock.now += kTickMs;
        run.tick();
        ++played;
        const auto position = static_cast<std::size_t>(played - 1);
        const GridPlayer &player = played % 2 != 0 ? mp1 : mp;
        if (run.curSound() != sounds.substr(position, 1) || player.file().empty())
            ++clock.faults;
        if (played % 2000 == 0)
            std::printf("hour_run tick %ld at %ld ms: rss %ld KiB\n", played, clock.now, statusKiB("VmRSS"));
    }
    std::printf("hour_run %ld ticks, %.1f virtual minutes, last at %ld ms (grid: %ld ms): %ld faults; "
                "opens mp %ld mp1 %ld; rss start %ld KiB end %ld KiB, peak %ld KiB\n",
                played, static_cast<double>(clock.now) / 60000.0, clock.now, kTickMs * ticks, clock.faults, mp.opens,
                mp1.opens, rssAtStart, statusKiB("VmRSS"), statusKiB("VmHWM"));
    return clock.faults == 0 && played == ticks && clock.now == kTickMs * ticks ? 0 : 1;
}
