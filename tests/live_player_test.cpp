// The live players over their output: what each play and close asks of it,
// and when.

#include "playback/live_player.h"
#include "playback/scheduler.h"
#include "temp_folder.h"
#include "wav_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using playback::Mixer;

// An output that only notes the cuts asked of it.
class CutLog final : public playback::SoundOutput {
public:
    std::vector<std::pair<Mixer::VoiceId, std::optional<Clock::time_point>>> cuts;

    void prepare(const std::vector<playback::SoundFile> &) override {}
    playback::MixFormat open() override { return {44100, 2}; }
    std::shared_ptr<const playback::Recording> load(const playback::SoundFile &file) override
    {
        return std::make_shared<const playback::Recording>(file, open());
    }
    Mixer::VoiceId start(std::shared_ptr<const playback::Recording>, Clock::time_point) override { return ++last_; }
    void cut(Mixer::VoiceId voice, std::optional<Clock::time_point> at) override { cuts.emplace_back(voice, at); }
    bool sounding(Mixer::VoiceId) const override { return true; }

private:
    Mixer::VoiceId last_ = 0;
};

std::filesystem::path writeTone(const TempFolder &temp)
{
    std::ofstream(temp.path() / "б.wav", std::ios::binary)
        << wav_fixture::pcm16Wav(std::vector<std::int16_t>(4410, 1000), 44100, 1);
    return temp.path();
}

// A tick cuts the voice before for the time it was due, which the output
// may still have ahead of it when Стоп comes: Стоп cuts that voice at once
// too, or it would sound on until then.
TEST(live_player, CloseOutsideATickCutsAtOnceTheVoiceCutAtTheLastTick)
{
    const TempFolder temp("live_player");
    auto output = std::make_shared<CutLog>();
    playback::LivePlayer player(output);
    player.setFileName({writeTone(temp), "б.wav"});

    // As the schedule does it: each tick opens the player (closing it), then plays.
    const auto due = Clock::now();
    player.setTickDue(due);
    player.open();
    player.play(); // voice 1
    player.setTickDue(due + 600ms);
    player.open(); // cutting voice 1 at this tick
    player.play(); // voice 2
    player.setTickDue(std::nullopt);
    output->cuts.clear();
    player.close(); // Стоп

    const decltype(output->cuts) atOnce{{1, std::nullopt}, {2, std::nullopt}};
    EXPECT_EQ(output->cuts, atOnce);
}

// The schedule's tick on a player it used before asks one cut of the output,
// for the voice before, at the time the tick was due; playing without an
// open in between starts over, cutting the voices it holds.
TEST(live_player, ATickCutsTheVoiceBeforeOnce)
{
    const TempFolder temp("live_player");
    auto output = std::make_shared<CutLog>();
    playback::LivePlayer mp(output);
    playback::LivePlayer mp1(output);
    struct SwitchOnly final : playback::Timer {
        bool on = false;
        void setEnabled(bool enable) override { on = enable; }
        bool enabled() const override { return on; }
    } tmr;
    const std::u32string sounds = U"ббб";
    playback::Scheduler schedule(mp, mp1, tmr, sounds, writeTone(temp));
    schedule.start();
    const auto start = Clock::now();
    for (int tick = 0; tick < 3; ++tick)
        schedule.tick(start + tick * playback::kTickInterval);
    // Voice 1 on mp1, voice 2 on mp, voice 3 on mp1 again, cutting voice 1.
    const decltype(output->cuts) third{{1, start + 2 * playback::kTickInterval}};
    EXPECT_EQ(output->cuts, third);

    output->cuts.clear();
    const auto due = start + 3 * playback::kTickInterval;
    mp1.setTickDue(due);
    mp1.play(); // voice 4
    const decltype(output->cuts) again{{1, due}, {3, due}};
    EXPECT_EQ(output->cuts, again);
}

} // namespace
