// The window and slogofon-say run one schedule: the same operations on the
// same players at the same times, and the same words for what fails. Both
// run here with logging players on a virtual clock: the window ticked as its
// timer would tick it, the command line through its own run loop.

#include "convert/sound_string.h"
#include "error_text.h"
#include "fake_playback.h"
#include "frmMain.h"
#include "playback/run_loop.h"
#include "russian_texts.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct Case {
    std::string name;
    std::u32string text;
    std::set<std::string> missing;
};

void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

struct Outcome {
    OperationLog log;
    Lines errors; // "<ms> <text of the error box>"
};

// The window's first tick comes a period after the press, the command
// line's at once: times count from the first tick.
Outcome windowRun(const Case &c)
{
    Outcome run;
    TForm1 window(std::make_unique<FakePlayer>("mp", run.log, c.missing),
                  std::make_unique<FakePlayer>("mp1", run.log, c.missing), std::make_unique<FakeTimer>());
    window.findChild<QLineEdit *>(QStringLiteral("txtWords"))->setText(QString::fromStdU32String(c.text));
    window.btnSpeakClick();

    // Each failure opens a box once the tick is over; read and close it.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                run.errors.push_back(std::to_string(run.log.now) + " " + box->text().toStdString());
                box->accept();
            }
        }
    });
    closer.start();
    for (int tick = 0; window.timer().enabled() && tick < 10'000; ++tick) {
        run.log.now = tick * 300;
        window.tmrTimer();
        QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    }
    return run;
}

class TimeOfLog final : public playback::RunClock {
public:
    explicit TimeOfLog(OperationLog &log) : log_(log) {}
    void begin() override { log_.now = 0; }
    bool waitUntil(std::chrono::milliseconds at) override
    {
        log_.now = static_cast<int>(at.count());
        return true;
    }

private:
    OperationLog &log_;
};

Outcome commandLineRun(const Case &c)
{
    Outcome run;
    FakePlayer mp("mp", run.log, c.missing);
    FakePlayer mp1("mp1", run.log, c.missing);
    TimeOfLog clock(run.log);
    playback::RunLoop loop(mp, mp1, clock, "sounds");
    const playback::RunResult result =
        loop.run(convert::toSoundString(c.text), [&](const playback::DeviceError &error) {
            // In the window's language, so that the words can be compared.
            const std::u32string shown = errorBoxText(RussianTexts()(error.message()).toStdU32String());
            run.errors.push_back(std::to_string(run.log.now) + " " + QString::fromStdU32String(shown).toStdString());
        });
    EXPECT_FALSE(result.interrupted);
    EXPECT_EQ(result.failures, run.errors.size());
    return run;
}

class say_schedule : public ::testing::TestWithParam<Case> {};

TEST_P(say_schedule, WindowAndCommandLineRunAlike)
{
    const Outcome window = windowRun(GetParam());
    const Outcome commandLine = commandLineRun(GetParam());
    ASSERT_FALSE(window.log.lines.empty());
    EXPECT_EQ(commandLine.log.lines, window.log.lines);
    EXPECT_EQ(commandLine.errors, window.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, say_schedule,
    ::testing::Values(Case{"one_code", U"а", {}}, Case{"soft_consonants", U"няня", {}},
                      Case{"words_and_punctuation", U"привет, мир!", {}},
                      Case{"repeated_letters", U"ааа ббб", {}},
                      Case{"failing_code", U"абв", {"sounds/б.wav"}},
                      Case{"failing_last_code", U"аб", {"sounds/б.wav"}},
                      Case{"every_code_failing", U"мама", {"sounds/м.wav", "sounds/а.wav"}},
                      Case{"long_text", U"съешь же ещё этих мягких французских булок, да выпей чаю", {}}),
    [](const auto &info) { return info.param.name; });

// The two schedules are the same only if they do something: the log of a
// plain text is what a run of it must be.
TEST(say_schedule_log, IsTheRunOfTheCodes)
{
    const Outcome run = commandLineRun({"", U"абвг", {}});
    EXPECT_EQ(run.log.lines, (Lines{
                                 "0 mp1 open sounds/а.wav",
                                 "0 mp1 play",
                                 "300 mp open sounds/б.wav",
                                 "300 mp play",
                                 "600 mp1 close",
                                 "600 mp1 open sounds/в.wav",
                                 "600 mp1 play",
                                 "900 mp close",
                                 "900 mp open sounds/г.wav",
                                 "900 mp play",
                             }));
}

// Ctrl+C on the command line interrupts the clock: the run stops there,
// with both players silenced, and the ring-out is not awaited.
TEST(say_schedule_log, InterruptedClockStopsTheRunAtOnce)
{
    class Interrupted final : public playback::RunClock {
    public:
        explicit Interrupted(OperationLog &log) : log_(log) {}
        void begin() override {}
        bool waitUntil(std::chrono::milliseconds at) override
        {
            log_.now = static_cast<int>(at.count());
            return at < std::chrono::milliseconds(600);
        }

    private:
        OperationLog &log_;
    };
    OperationLog log;
    const std::set<std::string> missing;
    FakePlayer mp("mp", log, missing);
    FakePlayer mp1("mp1", log, missing);
    Interrupted clock(log);
    int polls = 0;
    const playback::RunResult result = playback::RunLoop(mp, mp1, clock, "sounds").run(U"абвг", {}, {[&] {
        ++polls;
        return true;
    }});
    EXPECT_TRUE(result.interrupted);
    EXPECT_EQ(log.lines, (Lines{"0 mp1 open sounds/а.wav", "0 mp1 play", "300 mp open sounds/б.wav", "300 mp play",
                                "600 mp close", "600 mp1 close"}));
    EXPECT_EQ(polls, 0);
}

// The run returns once the players say they are silent and the output has
// had its time to sound the rest.
TEST(say_schedule_log, WaitsForTheRingOutAndTheDrain)
{
    OperationLog log;
    const std::set<std::string> missing;
    FakePlayer mp("mp", log, missing);
    FakePlayer mp1("mp1", log, missing);
    TimeOfLog clock(log);
    int polls = 0;
    playback::RunLoop(mp, mp1, clock, "sounds").run(U"аб", {}, {[&] { return ++polls <= 3; }, std::chrono::milliseconds(100)});
    EXPECT_EQ(polls, 4);
    // The last tick at 300, three polls that found sound, then the drain.
    EXPECT_GE(log.now, 300 + 100);
    EXPECT_LE(log.now, 300 + 3 * 10 + 100);
}

} // namespace
