// The microphone through SDL where there is none to be had: the error says
// why in the table's words, so that the recorder tells it in Russian.

#include "russian_texts.h"
#include "sdl_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct NoMicrophone {
    const char *driver;
    const char *pulseServer; // nullptr: as the environment has it
    const char *russian;
};

TEST(SdlCaptureTest, NoMicrophoneIsToldInTheTablesWords)
{
    const RussianTexts russian;
    const NoMicrophone cases[] = {
        {"no_such_driver", nullptr, "no_such_driver: этот способ недоступен звуковой библиотеке"},
        {"pulseaudio", "unix:/nonexistent/pulse/native", "PulseAudio: звуковой сервер не отвечает"},
    };
    for (const NoMicrophone &c : cases) {
        ASSERT_EQ(setenv("SDL_AUDIODRIVER", c.driver, 1), 0);
        if (c.pulseServer) {
            ASSERT_EQ(setenv("PULSE_SERVER", c.pulseServer, 1), 0);
        }
        record::SdlCapture capture;
        try {
            capture.start();
            ADD_FAILURE() << c.driver << ": a microphone opened";
        } catch (const record::CaptureError &error) {
            EXPECT_EQ(russian(error.message()).toStdString(), c.russian) << c.driver;
        }
        unsetenv("PULSE_SERVER");
    }
}

} // namespace
