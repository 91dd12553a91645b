// The live players over their output: what each play and close asks of it,
// and when.

#include "playback/live_player.h"
#include "temp_folder.h"
#include "wav_fixture.h"

#include <gtest/gtest.h>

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

// A tick cuts the voice before for the time it was due, which the output
// may still have ahead of it when Стоп comes: Стоп cuts that voice at once
// too, or it would sound on until then.
TEST(live_player, CloseOutsideATickCutsAtOnceTheVoiceCutAtTheLastTick)
{
    const TempFolder temp("live_player");
    std::ofstream(temp.path() / "б.wav", std::ios::binary)
        << wav_fixture::pcm16Wav(std::vector<std::int16_t>(4410, 1000), 44100, 1);
    auto output = std::make_shared<CutLog>();
    std::optional<Clock::time_point> tick;
    playback::LivePlayer player(output, [&tick] { return tick; });
    player.setFileName({temp.path(), "б.wav"});

    // As the schedule does it: each tick opens the player (closing it), then plays.
    const auto due = Clock::now();
    tick = due;
    player.open();
    player.play(); // voice 1
    tick = due + 600ms;
    player.open(); // cutting voice 1 at this tick
    player.play(); // voice 2
    tick.reset();
    output->cuts.clear();
    player.close(); // Стоп

    const decltype(output->cuts) atOnce{{1, std::nullopt}, {2, std::nullopt}};
    EXPECT_EQ(output->cuts, atOnce);
}

} // namespace
