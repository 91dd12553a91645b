// The live players on the sound device's output (SDL's dummy driver here):
// what play, open and close do to what sounds, and the output opened when a
// run needs it and closed when all is silent.

#include "temp_folder.h"
#include "playback/playback_error.h"
#include "playback/live_player.h"
#include "playback/device/device_output.h"
#include "playback/device/sound_ways.h"
#include "wav_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using playback::LivePlayer;
using playback::DeviceOutput;
using playback::PlaybackError;
using playback::SoundFile;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using wav_fixture::Format;
using wav_fixture::toneWav;

// Tests never sound on a real device, whatever driver the environment names.
class DummyAudio : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0); }
};
const auto *const kDummyAudio = ::testing::AddGlobalTestEnvironment(new DummyAudio);

static_assert(!std::is_copy_constructible_v<LivePlayer> && !std::is_copy_assignable_v<LivePlayer>);

const Format kPlain{"pcm16 mono 22050", 1, 1, 22050, 16};

// Suites are named after the program so that ctest -R device_output selects them.
class device_output : public ::testing::Test {
protected:
    device_output() { write("tone.wav", toneWav(kPlain, 2.0)); }

    void write(const std::string &name, const std::string &bytes)
    {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    SoundFile file(const std::string &name) const { return {folder_, name}; }
    void openTone(LivePlayer &player)
    {
        player.setFileName(file("tone.wav"));
        player.open();
    }
    bool playing(const LivePlayer &player) const { return player.sounding(); }

    const TempFolder temp_{"player"};
    const fs::path folder_ = temp_.path();
    std::shared_ptr<DeviceOutput> device_ = std::make_shared<DeviceOutput>();
    LivePlayer mp_{device_};
    LivePlayer mp1_{device_};
};

// A failed open leaves nothing behind: what played before is cut, and
// play and close then do nothing. What each bad file is refused for is
// recording_test's.
TEST_F(device_output, FailedOpenLeavesThePlayerHoldingNothing)
{
    write("a.wav", "this is not a recording");
    openTone(mp_);
    mp_.play();
    ASSERT_TRUE(playing(mp_));

    mp_.setFileName(file("a.wav"));
    try {
        mp_.open();
        FAIL() << "open() did not throw";
    } catch (const PlaybackError &error) {
        EXPECT_THAT(error.what(), StartsWith("Cannot open \"" + file("a.wav").shownPath() + "\": "));
    }
    EXPECT_FALSE(playing(mp_));
    mp_.play();
    EXPECT_FALSE(playing(mp_));
    mp_.close();
    mp_.close();
}

// A run looks at its files from its start on, however soon its first load
// comes: a recording replaced between two plays of it is heard as it is now.
TEST_F(device_output, RunThatStartsLooksAtItsFilesAnew)
{
    const auto level = [this](std::int16_t value) {
        const fs::path part = folder_ / "a.wav.new";
        std::ofstream(part, std::ios::binary) << wav_fixture::pcm16Wav(std::vector<std::int16_t>(2205, value), 22050, 1);
        fs::rename(part, folder_ / "a.wav");
    };
    for (const std::int16_t value : {1000, 2000, 3000}) {
        level(value);
        device_->prepare({file("a.wav")});
        const auto recording = device_->load(file("a.wav"));
        const auto samples = recording->samples();
        EXPECT_NEAR(samples[samples.size() / 2], value, 2) << "the recording as it was before";
    }
}

TEST_F(device_output, PlayStartsItsOwnVoiceAndCloseStopsIt)
{
    openTone(mp_);
    openTone(mp1_);
    EXPECT_FALSE(playing(mp_)); // open alone stays silent
    mp_.play();
    EXPECT_TRUE(playing(mp_));
    EXPECT_FALSE(playing(mp1_));
    mp1_.play();
    EXPECT_TRUE(playing(mp1_));

    mp_.close();
    EXPECT_FALSE(playing(mp_));
    EXPECT_TRUE(playing(mp1_));
    mp_.play(); // closed: nothing to play
    EXPECT_FALSE(playing(mp_));
}

TEST_F(device_output, OpenCutsTheSoundItHeld)
{
    openTone(mp_);
    mp_.play();
    mp_.open();
    EXPECT_FALSE(playing(mp_));
    mp_.play();
    EXPECT_TRUE(playing(mp_));
}

TEST_F(device_output, SetFileNameLeavesTheSoundAlone)
{
    openTone(mp_);
    mp_.play();
    mp_.setFileName(file("missing.wav"));
    EXPECT_TRUE(playing(mp_));
}

TEST_F(device_output, DestroyingAPlayerStopsItsSound)
{
    {
        LivePlayer player(device_);
        openTone(player);
        player.play();
        ASSERT_TRUE(device_->sounding());
    }
    // Cut, it fades out within milliseconds instead of ringing on for two seconds.
    const auto start = std::chrono::steady_clock::now();
    while (device_->sounding() && std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(device_->sounding());
}

TEST_F(device_output, OutputOpensAtTheFirstOpenOfARecording)
{
    EXPECT_FALSE(device_->isOpen());
    openTone(mp_);
    EXPECT_TRUE(device_->isOpen());
}

TEST_F(device_output, OutputOpensInTheBackgroundWhenARunIsAboutToStart)
{
    mp_.prepare({});
    const auto start = std::chrono::steady_clock::now();
    while (!device_->isOpen() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(device_->isOpen());
    openTone(mp_);
    mp_.play();
    EXPECT_TRUE(playing(mp_));
}

TEST_F(device_output, OutputClosesWhenAllHasBeenSilentForAWhile)
{
    write("short.wav", toneWav(kPlain, 0.05));
    mp_.setFileName(file("short.wav"));
    mp_.open();
    mp_.play();
    ASSERT_TRUE(device_->isOpen());
    const auto start = std::chrono::steady_clock::now();
    while (device_->isOpen() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(device_->isOpen()) << "still open 10 s after a sound of 50 ms";
    // And the next run sounds again.
    mp_.open();
    mp_.play();
    EXPECT_TRUE(playing(mp_));
}

TEST_F(device_output, MissingDeviceFailsUntilOneAppears)
{
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "no_such_driver", 1), 0);
    mp_.setFileName(file("tone.wav"));
    try {
        mp_.open();
        FAIL() << "open() did not throw";
    } catch (const PlaybackError &error) {
        EXPECT_THAT(error.what(), StartsWith("No audio device: "));
        // SDL's words for it are a row of the table's.
        EXPECT_THAT(error.what(), HasSubstr("no_such_driver: the sound library cannot use this way here"));
    }
    EXPECT_FALSE(device_->isOpen());
    mp_.play();
    mp_.close();

    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    ASSERT_NO_THROW(mp_.open());
    mp_.play();
    EXPECT_TRUE(playing(mp_));
}

// Each way is tried once, in its own way: PulseAudio in its own protocol
// (not again through SDL's driver for it), the others through SDL. With
// no server to be had, the line names each way tried once.
TEST_F(device_output, EachWayIsTriedOnce)
{
    const struct {
        std::string driver;
        std::string line; // after "No audio device: "
    } cases[] = {
        {"pulseaudio", "PulseAudio: "},
        {"no_such_driver", "no_such_driver: "},
    };
    ASSERT_EQ(setenv("PULSE_SERVER", "unix:/nonexistent/slogofon-test", 1), 0);
    for (const auto &c : cases) {
        ASSERT_EQ(setenv("SDL_AUDIODRIVER", c.driver.c_str(), 1), 0);
        try {
            device_->open();
            ADD_FAILURE() << c.driver << ": open() did not throw";
        } catch (const PlaybackError &error) {
            const std::string what = error.what();
            EXPECT_THAT(what, StartsWith("No audio device: " + c.line)) << c.driver;
            EXPECT_EQ(what.find(';'), std::string::npos) << c.driver << ": one way, one reason: " << what;
        }
    }
    ASSERT_EQ(unsetenv("PULSE_SERVER"), 0);
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
}

// The machine's ways in the order they are tried, unless SDL_AUDIODRIVER
// names one, and each as messages name it.
TEST(device_output_ways, InTheirOrderByTheirNames)
{
    const char *const named = std::getenv("SDL_AUDIODRIVER");
    const std::string restore = named ? named : "";
    ASSERT_EQ(unsetenv("SDL_AUDIODRIVER"), 0);
    EXPECT_EQ(playback::soundWays(), (std::vector<std::string>{"pulseaudio", "pipewire", "alsa"}));
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "alsa", 1), 0);
    EXPECT_EQ(playback::soundWays(), (std::vector<std::string>{"alsa"}));
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", restore.c_str(), 1), 0);

    const std::pair<std::string, std::string> names[] = {
        {"pulseaudio", "PulseAudio"}, {"pipewire", "PipeWire"}, {"alsa", "ALSA"}, {"dummy", "dummy"}};
    for (const auto &[way, shown] : names)
        EXPECT_EQ(playback::wayName(way), shown);
}

// A program that speaks lines as they come keeps the output open for the
// next line well past the window's few seconds.
TEST(device_output_kept, OutputForLinesStaysOpenPastTheWindowsIdleClose)
{
    const TempFolder temp("player");
    std::ofstream(temp.path() / "short.wav", std::ios::binary) << toneWav(kPlain, 0.05);
    auto device = std::make_shared<DeviceOutput>(playback::kLinesKeepOpen);
    LivePlayer player(device);
    player.setFileName({temp.path(), "short.wav"});
    player.open();
    player.play();
    std::this_thread::sleep_for(playback::kIdleClose + std::chrono::milliseconds(1500));
    EXPECT_TRUE(device->isOpen()) << "closed as soon as a window's output";
}

TEST(device_output_one, OneAtATime)
{
    {
        auto device = std::make_shared<DeviceOutput>();
        EXPECT_THROW(DeviceOutput{}, std::logic_error);
    }
    EXPECT_NO_THROW(DeviceOutput{});
}

} // namespace
