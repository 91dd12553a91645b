// Listening for a take without a window: a microphone that hears what the
// test gives it, and a clock that moves only as the test says.

#include "fake_capture.h"
#include "take_session.h"

#include "messages/record_texts.h"
#include "voice/cut.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Heard = record::TakeSession::Heard;

record::CodeInfo vowel()
{
    record::CodeInfo info;
    info.code = "а";
    info.prompt = "а";
    info.group = record::Group::vowels;
    info.kind = record::TakeKind::vowel;
    return info;
}

class TakeSessionTest : public ::testing::Test {
protected:
    // Looks at the microphone as the window does, every 20 ms of the clock,
    // until something ends the listening; the looks' results in order.
    std::vector<Heard> listenToTheEnd(int looksAtMost = 2000)
    {
        std::vector<Heard> told;
        for (int i = 0; i < looksAtMost && session.listening(); ++i) {
            now += 20ms;
            const Heard heard = session.hear();
            if (heard != Heard::nothing)
                told.push_back(heard);
        }
        return told;
    }

    bool present = true;
    FakeCapture mic{present};
    std::chrono::steady_clock::time_point now{};
    record::TakeSession session{mic, voice::Rules{}, [this] { return now; }};
};

TEST_F(TakeSessionTest, SoundAfterTheRoomIsKeptAsTheCodesTake)
{
    session.start(vowel());
    ASSERT_TRUE(mic.listening);
    mic.speak(0.4, 0.3);

    EXPECT_EQ(listenToTheEnd(), (std::vector<Heard>{Heard::roomKnown, Heard::take}));
    EXPECT_FALSE(session.listening());
    EXPECT_FALSE(mic.listening) << "the device is let go once the take is heard";
    ASSERT_TRUE(session.pending().of("а"));
    EXPECT_TRUE(std::filesystem::exists(*session.pending().of("а")));
    // The user waits for the silence that ends a take, and no look longer.
    EXPECT_GE(session.lastLatency(), 300.0);
    EXPECT_LE(session.lastLatency(), 300.0 + 2 * 20.0);
}

TEST_F(TakeSessionTest, ListeningEndsWhenNothingIsSaidOrTheMicrophoneFallsSilent)
{
    session.start(vowel());
    mic.heard.assign(std::size_t{11} * kMicRate, 0.0f);
    mic.chunk = mic.heard.size(); // ten seconds of an empty room at once
    EXPECT_EQ(listenToTheEnd(), std::vector<Heard>{Heard::onlySilence});
    EXPECT_FALSE(mic.listening);

    mic.chunk = kMicRate / 50;
    mic.silenceAfter = false; // unplugged: nothing comes any more
    session.start(vowel());
    const std::vector<Heard> told = listenToTheEnd();
    EXPECT_EQ(told, std::vector<Heard>{Heard::stalled});
    EXPECT_GE(now.time_since_epoch(), 3s) << "a server waking up is given time to send";
    EXPECT_FALSE(mic.listening);
    EXPECT_FALSE(session.pending().of("а"));
}

TEST_F(TakeSessionTest, TooShortASoundIsRefusedWithItsReasonAndKeepsTheTakeBefore)
{
    session.start(vowel());
    mic.speak(0.4, 0.3);
    ASSERT_EQ(listenToTheEnd().back(), Heard::take);
    const std::filesystem::path before = *session.pending().of("а");

    session.start(vowel());
    mic.speak(0.07, 0.3); // heard as a sound, too short for a vowel's recording
    EXPECT_EQ(listenToTheEnd().back(), Heard::refused);
    EXPECT_EQ(session.refusal().english(), messages::Message(messages::record::tooShort, {messages::Message(std::string("а"))}).english());
    ASSERT_TRUE(session.pending().of("а"));
    EXPECT_EQ(*session.pending().of("а"), before);
}

TEST_F(TakeSessionTest, NoMicrophoneIsSaidAndNothingListens)
{
    present = false;
    EXPECT_THROW(session.start(vowel()), record::CaptureError);
    EXPECT_FALSE(session.listening());
    EXPECT_EQ(session.hear(), Heard::nothing);
}

} // namespace
