// The parts of sd_slogofon under its protocol: the rate and volume as the
// schedule takes them, where index marks fall in a sound string, the voices
// it finds and its configuration, and the events of a message's run.

#include "fake_playback.h"
#include "temp_folder.h"

#include "speechd/installed_voices.h"
#include "speechd/mark_positions.h"
#include "speechd/message_run.h"
#include "speechd/module_config.h"
#include "speechd/speech_pace.h"

#include "convert/sound_string.h"
#include "convert/utf8.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace {

using namespace speechd;
using std::chrono::milliseconds;

TEST(SpeechPaceTest, RateHalvesOrDoublesTheIntervalEveryHundredSteps)
{
    const std::pair<int, int> cases[] = {{0, 300},  {100, 150}, {-100, 600}, {50, 212},
                                         {-50, 424}, {20, 261}, {150, 150},  {-1000, 600}};
    for (const auto &[rate, ms] : cases)
        EXPECT_EQ(codeInterval(rate), milliseconds(ms)) << rate;
    for (int rate = -100; rate < 100; ++rate)
        EXPECT_GT(codeInterval(rate), codeInterval(rate + 1)) << "faster at every step: " << rate;
}

TEST(SpeechPaceTest, VolumeIsNeverLouderThanRecorded)
{
    const std::pair<int, float> cases[] = {{100, 1.0F}, {0, 0.5F}, {-100, 0.0F}, {50, 0.75F}, {300, 1.0F}};
    for (const auto &[volume, gain] : cases)
        EXPECT_FLOAT_EQ(volumeGain(volume), gain) << volume;
}

TEST(MarkPositionsTest, FallWhereTheTextBeforeThemEndsInTheWholeSoundString)
{
    // Each mark, in the text with '|', against the conversion of the text before it.
    const char *cases[] = {
        "привет,| мир.| Второе предложение.|",
        "|начало",
        "ня|ня",
        "сто|ит ноль|ноль 100|500 %| ааааа|аааа",
        "съ|ешь| ещё| этих| мягких| французских| булок|",
        "a|b|c||d",
        "",
    };
    for (const char *marked : cases) {
        std::u32string text;
        std::vector<std::size_t> offsets;
        std::vector<std::size_t> expected;
        for (const char32_t c : convert::decodeUtf8(marked)) {
            if (c == U'|') {
                offsets.push_back(text.size());
                expected.push_back(convert::toSoundString(text).size());
            } else {
                text += c;
            }
        }
        EXPECT_EQ(markPositions(text, offsets), expected) << marked;
    }
    // A long text with a mark after every sentence, as speech-dispatcher marks them.
    std::u32string text;
    std::vector<std::size_t> offsets;
    for (int i = 0; i < 300; ++i) {
        text += U"Мягкий знак, ёлка и 25 ящиков! ";
        offsets.push_back(text.size() - 1);
    }
    const std::vector<std::size_t> positions = markPositions(text, offsets);
    ASSERT_EQ(positions.size(), offsets.size());
    for (const std::size_t i : {std::size_t{0}, std::size_t{150}, std::size_t{299}})
        EXPECT_EQ(positions[i], convert::toSoundString(text.substr(0, offsets[i])).size()) << i;
}

TEST(InstalledVoicesTest, ListsTheDefaultVoiceFirstAndFindsOthersByName)
{
    const TempFolder data;
    std::filesystem::create_directories(data.path() / "sounds");
    for (const char *voice : {"zeta", "espeak", "default"})
        std::filesystem::create_directories(data.path() / "voices" / voice / "sounds");
    std::filesystem::create_directories(data.path() / "voices" / "empty");
    const InstalledVoices voices(data.path());
    std::vector<std::string> names;
    for (const InstalledVoice &voice : voices.list())
        names.push_back(voice.name);
    EXPECT_EQ(names, (std::vector<std::string>{"default", "espeak", "zeta"}))
        << "a folder without sounds/ is no voice, and 'default' is the data's own";
    EXPECT_EQ(voices.find("espeak")->sounds, data.path() / "voices" / "espeak" / "sounds");
    EXPECT_EQ(voices.find("default")->sounds, data.path() / "sounds");
    EXPECT_EQ(voices.find("no such voice")->sounds, data.path() / "sounds");
    EXPECT_EQ(voices.find("../voices/zeta")->sounds, data.path() / "sounds") << "only a name from the list";
    EXPECT_TRUE(InstalledVoices(std::nullopt).list().empty());
    EXPECT_FALSE(InstalledVoices(data.path() / "nowhere").find("default"));
}

TEST(ModuleConfigTest, ReadsTheDefaultVoice)
{
    const TempFolder folder;
    const auto file = folder.path() / "slogofon.conf";
    std::ofstream(file) << "# DefaultVoice \"commented\"\n\nSomethingElse 3\nDefaultVoice   \"espeak\"  \n";
    EXPECT_EQ(readModuleConfig(file).defaultVoice, "espeak");
    std::ofstream(file) << "DefaultVoice zeta\n";
    EXPECT_EQ(readModuleConfig(file).defaultVoice, "zeta");
    EXPECT_EQ(readModuleConfig(folder.path() / "missing.conf").defaultVoice, "");
}

// A run on logging players, a millisecond a code, its events as the server reads them.
class MessageRunTest : public ::testing::Test {
protected:
    MessagePlan plan(const std::u32string &sounds, std::vector<MarkAt> marks)
    {
        return MessagePlan{sounds, std::move(marks), milliseconds(1), "sounds"};
    }
    std::unique_ptr<MessageRun> runOf(MessagePlan plan)
    {
        events = output.startMessage();
        written.clear();
        return std::make_unique<MessageRun>(mp, mp1, std::move(plan), events, MessageRun::Output{},
                                            [this](const playback::PlaybackError &) { ++failures; });
    }
    std::vector<std::string> opened() const
    {
        std::vector<std::string> files;
        for (const std::string &line : log.lines) {
            if (const auto at = line.find(" open "); at != std::string::npos)
                files.push_back(line.substr(at + 6));
        }
        return files;
    }

    OperationLog log;
    std::set<std::string> missing;
    FakePlayer mp{"mp", log, missing};
    FakePlayer mp1{"mp1", log, missing};
    std::string written;
    ModuleOutput output{[this](std::string_view text) { written.append(text); }};
    MessageEvents events = output.startMessage();
    int failures = 0;
};

TEST_F(MessageRunTest, BeginsPassesItsMarksAndEnds)
{
    missing = {"sounds/б.wav"};
    auto run = runOf(plan(U"абв", {{0, "start"}, {2, "__spd_0"}, {3, "end"}}));
    run->run();
    EXPECT_EQ(written, "701 BEGIN\n700-start\n700 INDEX MARK\n700-__spd_0\n700 INDEX MARK\n"
                       "700-end\n700 INDEX MARK\n702 END\n");
    EXPECT_EQ(opened(), (std::vector<std::string>{"sounds/а.wav", "sounds/б.wav failed", "sounds/в.wav"}));
    EXPECT_EQ(failures, 1) << "a missing recording is told and the run goes on";
}

TEST_F(MessageRunTest, AnEmptyMessageBeginsAndEnds)
{
    auto run = runOf(plan(U"", {{0, "__spd_0"}}));
    run->run();
    EXPECT_EQ(written, "701 BEGIN\n700-__spd_0\n700 INDEX MARK\n702 END\n");
}

TEST_F(MessageRunTest, PausesAtTheServersNextMark)
{
    auto run = runOf(plan(U"абвгд", {{1, "own"}, {3, "__spd_0"}, {4, "__spd_1"}}));
    run->pause();
    run->run();
    EXPECT_EQ(written, "701 BEGIN\n700-own\n700 INDEX MARK\n700-__spd_0\n700 INDEX MARK\n704 PAUSE\n")
        << "not at a mark of the client's own, where the server cannot go on";
    EXPECT_EQ(opened(), (std::vector<std::string>{"sounds/а.wav", "sounds/б.wav", "sounds/в.wav"}));
}

TEST_F(MessageRunTest, PausesAtOnceWithNoMarkAhead)
{
    auto run = runOf(plan(U"абвгд", {{1, "own"}}));
    run->pause();
    run->run();
    EXPECT_EQ(written, "701 BEGIN\n704 PAUSE\n");
    EXPECT_TRUE(opened().empty());
}

TEST_F(MessageRunTest, EndsWithStopWhenTheOutputCannotOpen)
{
    events = output.startMessage();
    written.clear();
    MessageRun::Output none{[] { throw playback::PlaybackError(messages::Message(std::string("no device"))); }, {}, {}};
    MessageRun run(mp, mp1, plan(U"абв", {{1, "__spd_0"}}), events, none,
                   [this](const playback::PlaybackError &) { ++failures; });
    run.run();
    EXPECT_EQ(written, "701 BEGIN\n703 STOP\n");
    EXPECT_EQ(failures, 1) << "told once, not for each code";
    EXPECT_TRUE(opened().empty());
}

TEST_F(MessageRunTest, StopsAtOnceFromAnotherThread)
{
    MessagePlan slow = plan(std::u32string(1000, U'а'), {{500, "__spd_0"}});
    slow.interval = milliseconds(300);
    auto run = runOf(std::move(slow));
    std::thread player([&] { run->run(); });
    std::this_thread::sleep_for(milliseconds(50));
    run->stop();
    player.join();
    EXPECT_EQ(written, "701 BEGIN\n703 STOP\n");
    EXPECT_FALSE(mp.holding() || mp1.holding()) << "both players are closed";
    EXPECT_FALSE(output.speaking());
}

} // namespace
