/*
 * Plays generated recordings through LivePlayer and DeviceOutput on SDL's dummy driver and checks
 * what sounds, when the output opens and closes, and what a failed open says. Each fixture test
 * gets a fresh folder with a two-second tone, one DeviceOutput and two players that share it.
 * Sound bytes come from toneData, get a WAV header from wavFile and reach the disk through
 * write(); a player is then told the name, opened and played, in that order. What happens on other
 * threads is polled against a deadline.
 */
#include "temp_folder.h"
#include "playback/playback_error.h"
#include "playback/live_player.h"
#include "playback/device/device_output.h"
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
using wav_fixture::put32;
using wav_fixture::wavFile;

// Tests never sound on a real device, whatever driver the environment names.
class DummyAudio : public ::testing::Environment {
public:
    // The last argument 1 overwrites a value already in the environment; with 0 the user's own
    // driver would stay.
    void SetUp() override { ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0); }
};
// Registering from a static initializer puts the environment in place before the tests run.
// GoogleTest owns the object and deletes it, so nothing here may.
const auto *const kDummyAudio = ::testing::AddGlobalTestEnvironment(new DummyAudio);

static_assert(!std::is_copy_constructible_v<LivePlayer> && !std::is_copy_assignable_v<LivePlayer>);

// The samples of a 440 Hz tone, `frames` long.
std::string toneData(const Format &format, std::uint32_t frames)
{
    // Tag 0x11 is written in blocks. The other tags go frame by frame, with the same value in
    // every channel: float for 3, raw bytes for whatever is neither 3 nor 1, and integers of
    // format.bits for 1.
    std::string data;
    // A block holds one sample in its 4-byte header and two in each of 252 bytes, so 505 per
    // channel. One second at 22050 Hz gives 22050 / 505 + 1 = 44 blocks, or 22220 samples: the
    // division rounds down, and the extra block keeps the data from falling short.
    if (format.tag == 0x11) {
        // Blocks of 256 bytes per channel, each opening with a silent predictor.
        const std::uint32_t blocks = frames / 505 + 1;
        for (std::uint32_t b = 0; b < blocks; ++b) {
            for (int c = 0; c < format.channels; ++c)
                data.append(4, '\0');
            for (int i = 0; i < 252 * format.channels; ++i)
                data += static_cast<char>(i % 2 == 0 ? 0x17 : 0x9A);
        }
        return data;
    }
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        // Half of full scale, so rounding cannot overflow any of the integer widths below.
        const double s = 0.5 * std::sin(2 * M_PI * 440 * frame / format.rate);
        for (int c = 0; c < format.channels; ++c) {
            if (format.tag == 3) {
                const float value = static_cast<float>(s);
                std::uint32_t bitsOfValue = 0;
                // Copying the bytes gets the bit pattern of the float without breaking the
                // aliasing rules that a pointer cast would.
                std::memcpy(&bitsOfValue, &value, sizeof value);
                put32(data, bitsOfValue);
            } else if (format.tag != 1) {
                // 37 is odd, so the bytes run through all 256 values before they repeat.
                data += static_cast<char>(frame * 37 % 256); // any byte is a law sample
            } else if (format.bits == 8) {
                // 8-bit WAV samples are unsigned with silence at 128; the tone swings between
                // about 64 and 192.
                data += static_cast<char>(128 + std::lround(127 * s));
            } else {
                // Full scale is 2^(bits-1) - 1: for 16 bits 32767, which makes the peak about
                // 16384. The sum is done in double because a float could not hold the 32-bit scale
                // exactly.
                const auto value = static_cast<std::int32_t>(std::llround(s * (std::ldexp(1.0, format.bits - 1) - 1)));
                // Least significant byte first, as WAV wants it. A 24-bit sample takes three turns
                // and drops the top byte, which only repeats the sign.
                for (int byte = 0; byte < format.bits / 8; ++byte)
                    data += static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * byte)) & 0xFF);
            }
        }
    }
    return data;
}

// An overload of the fixture's wavFile for a tone whose stated size matches its data. A part of a
// frame is cut off: 0.05 s at 22050 Hz is 1102 frames, 2204 bytes.
std::string wavFile(const Format &format, double seconds)
{
    const std::string data = toneData(format, static_cast<std::uint32_t>(seconds * format.rate));
    return wavFile(format, data, static_cast<std::uint32_t>(data.size()));
}

const Format kPlain{"pcm16 mono 22050", 1, 1, 22050, 16};

// Suites are named after the program so that ctest -R sdl_player selects them.
class sdl_player : public ::testing::Test {
protected:
    // The members are built before this body runs, so the folder is already there to write into.
    sdl_player() { write("tone.wav", wavFile(kPlain, 2.0)); }

    void write(const std::string &name, const std::string &bytes)
    {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a player opens the file.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    SoundFile file(const std::string &name) const { return {folder_, name}; }
    // Leaves the player open but silent; the caller still has to call play().
    void openTone(LivePlayer &player)
    {
        player.setFileName(file("tone.wav"));
        player.open();
    }
    bool playing(const LivePlayer &player) const { return player.sounding(); }

    // The order of the members matters. Destruction runs backwards, so the players go first, then
    // the test's hold on the device, and the folder last.
    const TempFolder temp_{"player"};
    const fs::path folder_ = temp_.path();
    std::shared_ptr<DeviceOutput> device_ = std::make_shared<DeviceOutput>();
    LivePlayer mp_{device_};
    LivePlayer mp1_{device_};
};

class sdl_player_formats : public sdl_player, public ::testing::WithParamInterface<Format> {};

TEST_P(sdl_player_formats, OpensAndPlays)
{
    write("a.wav", wavFile(GetParam(), 1.0));
    mp_.setFileName(file("a.wav"));
    ASSERT_NO_THROW(mp_.open());
    mp_.play();
    EXPECT_TRUE(playing(mp_));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, sdl_player_formats,
    ::testing::Values(kPlain, Format{"pcm16 mono 44100", 1, 1, 44100, 16}, Format{"pcm8 mono", 1, 1, 11025, 8},
                      Format{"pcm16 stereo", 1, 2, 48000, 16}, Format{"pcm24 mono", 1, 1, 44100, 24},
                      Format{"pcm32 stereo", 1, 2, 32000, 32}, Format{"float mono", 3, 1, 44100, 32},
                      Format{"alaw mono", 6, 1, 8000, 8}, Format{"mulaw stereo", 7, 2, 8000, 8},
                      Format{"ima adpcm mono", 0x11, 1, 22050, 4}));

TEST_F(sdl_player, TruncatedRecordingPlaysWhatItHas)
{
    const std::string data = toneData(kPlain, 2000);
    // The header promises 16000 bytes but only 2000 frames, 4000 bytes, follow. That is about 90
    // ms of sound, still going when it is checked.
    write("cut.wav", wavFile(kPlain, data, 16000));
    mp_.setFileName(file("cut.wav"));
    ASSERT_NO_THROW(mp_.open());
    mp_.play();
    EXPECT_TRUE(playing(mp_));
}

struct BadRecording {
    // The defaults let most rows give just a label, a maker and a reason; only rows about paths
    // name another file or folder.
    BadRecording(std::string label, std::function<void(const fs::path &)> make, std::string reason,
                 std::string name = "a.wav", std::string folder = "")
        : label(std::move(label)), make(std::move(make)), reason(std::move(reason)), name(std::move(name)),
          folder(std::move(folder))
    {
    }

    std::string label;
    std::function<void(const fs::path &folder)> make; // makes "a.wav" in the folder
    std::string reason;                               // how the message goes on after the file name
    std::string name;
    std::string folder; // under the test folder; empty for the test folder itself
};

// GoogleTest finds this by argument type and prints the label instead of the raw bytes of the
// object.
void PrintTo(const BadRecording &bad, std::ostream *out) { *out << bad.label; }

class sdl_player_bad_recordings : public sdl_player, public ::testing::WithParamInterface<BadRecording> {};

TEST_P(sdl_player_bad_recordings, FailsNamingTheFileAndWhy)
{
    const BadRecording &bad = GetParam();
    // The skip is tied to the label of that row, so the two must be renamed together.
    if (bad.label == "unreadable" && geteuid() == 0)
        GTEST_SKIP() << "root reads files without read permission";
    bad.make(folder_);
    const SoundFile badFile{bad.folder.empty() ? folder_ : folder_ / bad.folder, bad.name};

    // Something playing beforehand shows that a failed open leaves nothing behind.
    openTone(mp_);
    mp_.play();
    ASSERT_TRUE(playing(mp_));

    // A new name alone does not stop the tone, so the silence checked below is the work of the
    // failed open().
    mp_.setFileName(badFile);
    try {
        mp_.open();
        FAIL() << "open() did not throw";
    } catch (const PlaybackError &error) {
        // Only the start is compared, because after kNotPlayable the rest of the reason is left to
        // the decoder.
        EXPECT_THAT(error.what(), StartsWith("Cannot open \"" + badFile.shownPath() + "\": " + bad.reason));
    }
    EXPECT_FALSE(playing(mp_));
    // With nothing open, play() and a repeated close() must pass quietly: an exception from them
    // would fail the test.
    mp_.play();
    EXPECT_FALSE(playing(mp_));
    mp_.close();
    mp_.close();
}

std::function<void(const fs::path &)> bytes(std::string content)
{
    // The closure owns the content, since it is written only when the test runs, long after the
    // row was made.
    return [content = std::move(content)](const fs::path &folder) { std::ofstream(folder / "a.wav", std::ios::binary) << content; };
}

// Ends at the open bracket, so a row can stop there or go on with the exact reason, as the
// fifty-minute wave does.
const std::string kNotPlayable = "not a recording that can be played (";

std::string midiNoteOfTwoHours()
{
    // 480 ticks a quarter note at 120 bpm: 2 h are 14,400 quarters, 0x697800 ticks.
    const std::string track("\x00\x90\x3C\x64" "\x83\xA5\xF0\x00" "\x80\x3C\x00" "\x00\xFF\x2F\x00", 15);
    // Explicit lengths keep the NUL bytes that would otherwise end the strings. The track length
    // is a four-byte big-endian number, three zeros and one byte, so the track must stay under 256
    // bytes.
    return std::string("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14) + "MTrk" + std::string("\0\0\0", 3) +
           static_cast<char>(track.size()) + track;
}

// "\x04" stands apart from "AIFF" because A is a hex digit and would be read into the escape. The
// pipe has no writer, so an open() that waited for one would hang here, not fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, sdl_player_bad_recordings,
    ::testing::Values(
        BadRecording{"missing_file", [](const fs::path &) {}, "No such file or directory"},
        BadRecording{"missing_folder", [](const fs::path &) {}, "No such file or directory", "a.wav", "none"},
        BadRecording{"empty_file", bytes(""), kNotPlayable},
        BadRecording{"riff_header_only", bytes(std::string("RIFF\4\0\0\0WAVE", 12)), kNotPlayable},
        BadRecording{"no_samples", bytes(wavFile(kPlain, "", 0)), kNotPlayable},
        BadRecording{"garbage", bytes(std::string(3000, '\x5A') + "this is not a recording"), kNotPlayable},
        BadRecording{"unknown_encoding", bytes(wavFile(Format{"", 0x1234, 1, 8000, 8}, std::string(800, 'x'), 800)),
                     kNotPlayable},
        // 24 MB of 8-bit 8 kHz sound: 50 minutes, and 1.1 GB once converted to the mix.
        BadRecording{"slow_wave_of_fifty_minutes",
                     bytes(wavFile(Format{"", 1, 1, 8000, 8}, std::string(24'000'000, '\x80'), 24'000'000)),
                     kNotPlayable + "longer than six minutes)"},
        BadRecording{"voc_header_alone", bytes(std::string("Creative Voice File\x1A\x1A\0\x0A\x01\x29\x11", 26)),
                     kNotPlayable},
        BadRecording{"aiff_header_alone", bytes(std::string("FORM\0\0\0\x04" "AIFF", 12)), kNotPlayable},
        // One note held for two hours, in 37 bytes.
        BadRecording{"midi", bytes(midiNoteOfTwoHours()),
                     kNotPlayable},
        BadRecording{"directory", [](const fs::path &folder) { fs::create_directory(folder / "a.wav"); },
                     "Is a directory"},
        BadRecording{"pipe", [](const fs::path &folder) { ASSERT_EQ(mkfifo((folder / "a.wav").c_str(), 0600), 0); },
                     "not a regular file"},
        BadRecording{"link_loop", [](const fs::path &folder) { fs::create_symlink("a.wav", folder / "a.wav"); },
                     "Too many levels of symbolic links"},
        BadRecording{"dangling_link",
                     [](const fs::path &folder) { fs::create_symlink("gone.wav", folder / "a.wav"); },
                     "No such file or directory"},
        BadRecording{"unreadable",
                     [](const fs::path &folder) {
                         std::ofstream(folder / "a.wav") << wavFile(kPlain, 0.1);
                         // Taken away after writing, and from a playable recording, so that
                         // permission is the one thing in the way.
                         fs::permissions(folder / "a.wav", fs::perms::none);
                     },
                     "Permission denied"},
        // The file exists below the folder but a name with "/" must not reach it.
        BadRecording{"name_with_slash",
                     [](const fs::path &folder) {
                         fs::create_directory(folder / "sub");
                         std::ofstream(folder / "sub" / "a.wav", std::ios::binary) << wavFile(kPlain, 0.1);
                     },
                     "No such file or directory", "sub/a.wav"}));

TEST_F(sdl_player, ControlCharactersOfANameShowInTheMessage)
{
    // Cut at its NUL, the name would open this file.
    write("a.wav", wavFile(kPlain, 0.1));
    // The length 11 carries the name past its NUL: five characters, NUL, line feed, then ".wav".
    mp_.setFileName(file(std::string("a.wav\0\n.wav", 11)));
    try {
        mp_.open();
        FAIL() << "open() did not throw";
    } catch (const PlaybackError &error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open \"" + folder_.string() + "/a.wav\\x00\\x0A.wav\": No such file or directory");
    }
}

TEST_F(sdl_player, GarbageReasonComesFromTheDecoder)
{
    write("a.wav", "this is not a recording at all, only some words");
    mp_.setFileName(file("a.wav"));
    // The handler checks the text and throws again; without that, EXPECT_THROW would see no
    // exception and fail.
    EXPECT_THROW(
        try { mp_.open(); } catch (const PlaybackError &error) {
            EXPECT_THAT(error.what(), HasSubstr("(Format not recognised)"));
            // A row of the table, so that the window says it in Russian.
            const std::string shown = error.message().render([](const char *text) {
                // Stands in for the translation table: one text is changed and the others pass
                // through. "(row)" in the result shows that the reason is looked up by itself, not
                // buried in a longer sentence.
                return std::string(text) == "Format not recognised" ? std::string("row") : std::string(text);
            });
            EXPECT_THAT(shown, HasSubstr("(row)"));
            throw;
        },
        PlaybackError);
}

TEST_F(sdl_player, FindsRecordingDespiteCase)
{
    // The letters lie outside ASCII, so folding only A to Z would not find the file.
    write("ы.wav", wavFile(kPlain, 1.0));
    mp_.setFileName(file("Ы.wav"));
    ASSERT_NO_THROW(mp_.open());
    mp_.play();
    EXPECT_TRUE(playing(mp_));
}

TEST_F(sdl_player, PlayStartsItsOwnVoiceAndCloseStopsIt)
{
    openTone(mp_);
    openTone(mp1_);
    EXPECT_FALSE(playing(mp_)); // open alone stays silent
    mp_.play();
    EXPECT_TRUE(playing(mp_));
    // Both players hold the same recording on the same device, yet each answers for its own voice
    // alone.
    EXPECT_FALSE(playing(mp1_));
    mp1_.play();
    EXPECT_TRUE(playing(mp1_));

    mp_.close();
    EXPECT_FALSE(playing(mp_));
    EXPECT_TRUE(playing(mp1_));
    mp_.play(); // closed: nothing to play
    EXPECT_FALSE(playing(mp_));
}

TEST_F(sdl_player, OpenCutsTheSoundItHeld)
{
    openTone(mp_);
    mp_.play();
    // The name set earlier still holds, so the same file is opened again from silence.
    mp_.open();
    EXPECT_FALSE(playing(mp_));
    mp_.play();
    EXPECT_TRUE(playing(mp_));
}

TEST_F(sdl_player, SetFileNameLeavesTheSoundAlone)
{
    openTone(mp_);
    mp_.play();
    // The missing file goes unnoticed here; a name is tested only by open().
    mp_.setFileName(file("missing.wav"));
    EXPECT_TRUE(playing(mp_));
}

TEST_F(sdl_player, DestroyingAPlayerStopsItsSound)
{
    {
        LivePlayer player(device_);
        openTone(player);
        player.play();
        // The fixture's own players were never opened, so this one is all the device can be
        // sounding.
        ASSERT_TRUE(device_->sounding());
    }
    // Cut, it fades out within milliseconds instead of ringing on for two seconds.
    const auto start = std::chrono::steady_clock::now();
    // The limit must stay below the tone's two seconds. A sound left ringing would then still be
    // heard when the wait ends, and the check would catch it.
    while (device_->sounding() && std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(device_->sounding());
}

TEST_F(sdl_player, OutputOpensAtTheFirstOpenOfARecording)
{
    EXPECT_FALSE(device_->isOpen());
    openTone(mp_);
    EXPECT_TRUE(device_->isOpen());
}

TEST_F(sdl_player, OutputOpensInTheBackgroundWhenARunIsAboutToStart)
{
    mp_.prepare({});
    const auto start = std::chrono::steady_clock::now();
    // The device may open after prepare() has returned, so the test waits up to five seconds and
    // goes on as soon as it is open.
    while (!device_->isOpen() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(device_->isOpen());
    openTone(mp_);
    mp_.play();
    EXPECT_TRUE(playing(mp_));
}

TEST_F(sdl_player, OutputClosesWhenAllHasBeenSilentForAWhile)
{
    write("short.wav", wavFile(kPlain, 0.05));
    mp_.setFileName(file("short.wav"));
    mp_.open();
    mp_.play();
    ASSERT_TRUE(device_->isOpen());
    const auto start = std::chrono::steady_clock::now();
    // The wait ends once the device closes; ten seconds is only the limit for giving up.
    while (device_->isOpen() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(device_->isOpen()) << "still open 10 s after a sound of 50 ms";
    // And the next run sounds again.
    mp_.open();
    mp_.play();
    EXPECT_TRUE(playing(mp_));
}

TEST_F(sdl_player, MissingDeviceFailsUntilOneAppears)
{
    // This works because the fixture's device has not been opened yet: the driver is looked up at
    // the first open(), not when the device is made.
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

    // The environment belongs to the whole process, so the dummy driver must be back for later
    // tests too. The same player then opens, which shows that the failure was not kept.
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    ASSERT_NO_THROW(mp_.open());
    mp_.play();
    EXPECT_TRUE(playing(mp_));
}

// A plain TEST, not TEST_F: the fixture's own device would already hold the one place.
TEST(sdl_player_device, OneAtATime)
{
    {
        auto device = std::make_shared<DeviceOutput>();
        EXPECT_THROW(DeviceOutput{}, std::logic_error);
    }
    // The place is free again once the first device is gone, and the refused one has not taken it.
    EXPECT_NO_THROW(DeviceOutput{});
}

} // namespace
