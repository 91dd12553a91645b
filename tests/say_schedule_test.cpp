// The window and slogofon-say run one schedule: the operations on the players
// and the times the rules give, and the table's words for what fails (the
// window's in Russian). Both run here with logging players on a virtual
// clock: the window ticked as its timer would tick it, the command line
// through its own run loop.

#include "convert/sound_string.h"
#include "error_text.h"
#include "fake_playback.h"
#include "messages/system_reason.h"
#include "playback/playback_error.h"
#include "window_fixture.h"
#include "playback/run_loop.h"
#include "russian_texts.h"
#include "tick_grid.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <functional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct Case {
    std::string name;
    std::u32string text;
    std::u32string codes; // what the text is heard as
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
    WindowFixture window;
    window.missing = c.missing;
    window.makeWindow(std::make_unique<FakeTimer>());
    window.field("txtWords")->setText(QString::fromStdU32String(c.text));
    window.window->btnSpeakClick();
    Outcome run;
    for (const QString &box : window.tickAndReadBoxes(10'000, true))
        run.errors.push_back(box.toStdString());
    run.log = window.log;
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
        loop.run(convert::toSoundString(c.text), [&](const playback::PlaybackError &error) {
            run.errors.push_back(std::to_string(run.log.now) + " " + error.what());
        });
    EXPECT_FALSE(result.interrupted);
    EXPECT_EQ(result.failures, run.errors.size());
    return run;
}

class say_schedule : public ::testing::TestWithParam<Case> {};

// What a run of `codes` must do, from the rules of the schedule: code k
// starts a tick after code k-1, on mp1 when k is odd and on mp when it is
// even; a player is closed before it is used again, and the last ones ring
// on. A code whose recording is missing fails and plays nothing.
Outcome expectedRun(const Case &c, const std::function<std::string(const playback::PlaybackError &)> &shown)
{
    Outcome run;
    bool holding[2] = {false, false};
    for (std::size_t k = 1; k <= c.codes.size(); ++k) {
        const std::string at = std::to_string((k - 1) * kTickMs) + " ";
        const std::size_t odd = k % 2;
        const std::string player = odd ? "mp1" : "mp";
        if (holding[odd])
            run.log.lines.push_back(at + player + " close");
        holding[odd] = false;
        const std::string code = QString::fromStdU32String(c.codes.substr(k - 1, 1)).toStdString();
        const std::string file = "sounds/" + code + ".wav";
        if (c.missing.count(file)) {
            run.log.lines.push_back(at + player + " open " + file + " failed");
            run.errors.push_back(at + shown(playback::cannotOpen(playback::soundFileOf(code), messages::systemReason(ENOENT))));
            continue;
        }
        run.log.lines.push_back(at + player + " open " + file);
        run.log.lines.push_back(at + player + " play");
        holding[odd] = true;
    }
    return run;
}

TEST_P(say_schedule, WindowAndCommandLineRunAsTheRulesSay)
{
    const Case &c = GetParam();
    const Outcome window = windowRun(c);
    const Outcome commandLine = commandLineRun(c);
    const RussianTexts russian;
    const Outcome inRussian = expectedRun(c, [&](const playback::PlaybackError &error) {
        return QString::fromStdU32String(errorBoxText(russian(error.message()).toStdU32String())).toStdString();
    });
    const Outcome inEnglish = expectedRun(c, [](const playback::PlaybackError &error) { return std::string(error.what()); });
    EXPECT_EQ(window.log.lines, inRussian.log.lines);
    EXPECT_EQ(window.errors, inRussian.errors);
    EXPECT_EQ(commandLine.log.lines, inEnglish.log.lines);
    EXPECT_EQ(commandLine.errors, inEnglish.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, say_schedule,
    ::testing::Values(Case{"one_code", U"а", U"а", {}}, Case{"soft_consonants", U"няня", U"nаnа", {}},
                      Case{"words_and_punctuation", U"привет, мир!", U"привет-мир-", {}},
                      Case{"repeated_letters", U"ааа ббб", U"а-б", {}},
                      Case{"failing_code", U"абв", U"абв", {"sounds/б.wav"}},
                      Case{"failing_last_code", U"аб", U"аб", {"sounds/б.wav"}},
                      Case{"every_code_failing", U"мама", U"мама", {"sounds/м.wav", "sounds/а.wav"}},
                      Case{"long_text", U"съешь же ещё этих мягких французских булок, да выпей чаю",
                           U"сйешй-же-ещйо-этих-mагких-французских-булок-да-выпей-чайу", {}}),
    [](const auto &info) { return info.param.name; });

// The two schedules are the same only if they do something: the log of a
// plain text is what a run of it must be.
TEST(say_schedule_log, IsTheRunOfTheCodes)
{
    const Outcome run = commandLineRun({"", U"абвг", U"абвг", {}});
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
    }, {}});
    EXPECT_TRUE(result.interrupted);
    EXPECT_EQ(log.lines, (Lines{"0 mp1 open sounds/а.wav", "0 mp1 play", "300 mp open sounds/б.wav", "300 mp play",
                                "600 mp close", "600 mp1 close"}));
    EXPECT_EQ(polls, 0);
}

// The loop's ticks are due where the clock puts them on the steady clock;
// Ctrl+C closes the players at once, not at the time of the tick it was
// waiting for.
TEST(say_schedule_log, TicksAreDueOnTheClockAndAnInterruptCutsNow)
{
    class Interrupted final : public playback::RunClock {
    public:
        void begin() override {}
        bool waitUntil(std::chrono::milliseconds at) override { return at < std::chrono::milliseconds(600); }
        std::optional<std::chrono::steady_clock::time_point> steadyTimeOf(std::chrono::milliseconds at) const override
        {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(1000) + at);
        }
    } clock;
    Lines lines;
    DueLog mp("mp", lines);
    DueLog mp1("mp1", lines);
    const playback::RunResult result = playback::RunLoop(mp, mp1, clock, "sounds").run(U"абвг", {});
    EXPECT_TRUE(result.interrupted);
    EXPECT_EQ(lines, (Lines{"mp1 open @1000", "mp1 play @1000", "mp open @1300", "mp play @1300", "mp close @now",
                            "mp1 close @now"}));
}

// The loop asks before each tick whether to go on: held, what was played
// rings out as at the end; stopped, both players are silenced at once.
TEST(say_schedule_log, TickHookHoldsOrStopsTheRunBeforeItsTick)
{
    const struct {
        playback::AtTick at;
        Lines log;
        bool held;
        bool interrupted;
        int polls;
    } cases[] = {
        {playback::AtTick::hold, {"0 mp1 open sounds/а.wav", "0 mp1 play"}, true, false, 1},
        {playback::AtTick::stop, {"0 mp1 open sounds/а.wav", "0 mp1 play", "300 mp1 close"}, false,
         true, 0},
    };
    for (const auto &c : cases) {
        OperationLog log;
        const std::set<std::string> missing;
        FakePlayer mp("mp", log, missing);
        FakePlayer mp1("mp1", log, missing);
        TimeOfLog clock(log);
        int polls = 0;
        std::vector<std::int32_t> asked;
        const playback::RunResult result = playback::RunLoop(mp, mp1, clock, "sounds")
                                               .run(U"абв", {}, {[&] { return ++polls < 0; }, {}}, nullptr,
                                                    [&](std::int32_t position) {
                                                        asked.push_back(position);
                                                        return position == 1 ? c.at : playback::AtTick::go;
                                                    });
        EXPECT_EQ(log.lines, c.log);
        EXPECT_EQ(asked, (std::vector<std::int32_t>{0, 1}));
        EXPECT_EQ(result.held, c.held);
        EXPECT_EQ(result.interrupted, c.interrupted);
        EXPECT_EQ(polls, c.polls) << "the ring-out is awaited only when held";
    }
}

// The run returns once the players say they are silent and the output has
// had its time to sound the rest, as long as it takes then: the output may
// have been opened anew while the run played, with another latency.
TEST(say_schedule_log, WaitsForTheRingOutAndTheDrain)
{
    OperationLog log;
    const std::set<std::string> missing;
    FakePlayer mp("mp", log, missing);
    FakePlayer mp1("mp1", log, missing);
    TimeOfLog clock(log);
    int polls = 0;
    std::chrono::milliseconds drain{20};
    const playback::RingOut ringOut{[&] {
                                        if (++polls == 3)
                                            drain = std::chrono::milliseconds(100);
                                        return polls <= 3;
                                    },
                                    [&] { return drain; }};
    playback::RunLoop(mp, mp1, clock, "sounds").run(U"аб", {}, ringOut);
    EXPECT_EQ(polls, 4);
    // The last tick one tick in, three polls that found sound, then the drain.
    EXPECT_GE(log.now, kTickMs + 100);
    EXPECT_LE(log.now, kTickMs + 3 * 10 + 100);
}

// A clock that goes on from line to line: a wait moves the log's time.
class GoingOn final : public playback::RunClock {
public:
    explicit GoingOn(OperationLog &log) : log_(log) {}
    void begin() override { origin_ = log_.now; }
    bool waitUntil(std::chrono::milliseconds at) override
    {
        log_.now = std::max(log_.now, origin_ + static_cast<int>(at.count()));
        return true;
    }

private:
    OperationLog &log_;
    int origin_ = 0;
};

// Each line comes at its time; waiting for one lets the time pass.
class TimedLines final : public playback::SoundFeed {
public:
    // Those `continuing` (by their place) are pieces of the line before.
    TimedLines(OperationLog &log, std::vector<std::pair<int, std::u32string>> lines,
               std::set<std::size_t> continuing = {})
        : log_(log), lines_(std::move(lines)), continuing_(std::move(continuing))
    {
    }
    std::optional<std::u32string> next() override
    {
        if (lines_.empty() || lines_.front().first > log_.now)
            return std::nullopt;
        return take();
    }
    std::optional<std::u32string> awaitNext() override
    {
        if (lines_.empty())
            return std::nullopt;
        log_.now = std::max(log_.now, lines_.front().first);
        return take();
    }
    const std::u32string &between() const override { return between_; }
    bool continues() const override { return continuing_.contains(taken.size() - 1); }
    void stop() override {}
    // When each line was taken from the feed.
    std::vector<int> taken;

private:
    std::u32string take()
    {
        taken.push_back(log_.now);
        std::u32string codes = lines_.front().second;
        lines_.erase(lines_.begin());
        return codes;
    }
    OperationLog &log_;
    std::vector<std::pair<int, std::u32string>> lines_;
    std::set<std::size_t> continuing_;
    std::u32string between_ = U"-";
};

// Standard input spoken as it comes: lines that come while the run plays
// follow on its grid, a pause between; a line that comes after the run has
// ended starts at once, or where it would have started had it come in
// time. Times are those of the clock, which goes on from line to line.
TEST(say_schedule_log, LinesThatComeFollowOnTheGrid)
{
    OperationLog log;
    const std::set<std::string> missing;
    FakePlayer mp("mp", log, missing);
    FakePlayer mp1("mp1", log, missing);
    GoingOn clock(log);
    TimedLines feed(log, {{0, U"аб"}, {100, U"в"}, {5000, U"г"}, {5200, U"д"}, {9000, U"е-"}, {9100, U"-ж"}});
    const playback::RunResult result = playback::RunLoop(mp, mp1, clock, "sounds").run(U"", {}, {}, &feed);
    EXPECT_FALSE(result.interrupted);
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             // "в" came while "аб" played: after it, and the pause between.
                             "0 mp1 open sounds/а.wav", "0 mp1 play", "300 mp open sounds/б.wav", "300 mp play",
                             "600 mp1 close", "600 mp1 open sounds/-.wav", "600 mp1 play", "900 mp close",
                             "900 mp open sounds/в.wav", "900 mp play",
                             // Long after the run: at once.
                             "5000 mp1 close", "5000 mp1 open sounds/г.wav", "5000 mp1 play",
                             // Just after "г": where it would have been, with the pause between.
                             "5600 mp1 close", "5600 mp1 open sounds/д.wav", "5600 mp1 play",
                             // The lines' own pauses at the join: none added between.
                             "9000 mp1 close", "9000 mp1 open sounds/е.wav", "9000 mp1 play",
                             "9300 mp close", "9300 mp open sounds/-.wav", "9300 mp play", "9600 mp1 close",
                             "9600 mp1 open sounds/-.wav", "9600 mp1 play", "9900 mp close",
                             "9900 mp open sounds/ж.wav", "9900 mp play"}));
}

// A long line comes in pieces: a piece goes on from the one before with
// nothing between, in time or late, and the next line still has its pause.
TEST(say_schedule_log, PiecesOfALineFollowWithNothingBetween)
{
    OperationLog log;
    const std::set<std::string> missing;
    FakePlayer mp("mp", log, missing);
    FakePlayer mp1("mp1", log, missing);
    GoingOn clock(log);
    TimedLines feed(log, {{0, U"аб"}, {0, U"в"}, {0, U"г"}, {5000, U"д"}}, {1, 3});
    playback::RunLoop(mp, mp1, clock, "sounds").run(U"", {}, {}, &feed);
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "0 mp1 open sounds/а.wav", "0 mp1 play", "300 mp open sounds/б.wav", "300 mp play",
                             // The rest of the line: the next tick.
                             "600 mp1 close", "600 mp1 open sounds/в.wav", "600 mp1 play",
                             // The next line: the pause first.
                             "900 mp close", "900 mp open sounds/-.wav", "900 mp play", "1200 mp1 close",
                             "1200 mp1 open sounds/г.wav", "1200 mp1 play",
                             // Late: at once, and no pause.
                             "5000 mp1 close", "5000 mp1 open sounds/д.wav", "5000 mp1 play"}));
}

// Lines that have all come are taken one by one as the run needs them, at
// the tick before the one that would end it: they wait in the feed, which
// is what keeps a fast writer waiting, not in the run.
TEST(say_schedule_log, LinesWaitInTheFeedUntilTheRunNeedsThem)
{
    OperationLog log;
    const std::set<std::string> missing;
    FakePlayer mp("mp", log, missing);
    FakePlayer mp1("mp1", log, missing);
    GoingOn clock(log);
    TimedLines feed(log, {{0, U"аб"}, {0, U"в"}, {0, U"г"}, {0, U"д"}});
    playback::RunLoop(mp, mp1, clock, "sounds").run(U"", {}, {}, &feed);
    // "аб" at once; "в" at the tick of "б", the run's last then; "г" at the
    // tick of "в", two ticks after the pause; "д" likewise.
    EXPECT_EQ(feed.taken, (std::vector<int>{0, 300, 900, 1500}));
    // "аб-в-г-д": each code opened and played, each after the first two closing its player first.
    EXPECT_EQ(log.lines.size(), 3u * 8 - 2);
}

// A run held up for seconds (stopped by Ctrl+Z and taken up again, a
// stalled machine) goes on from the code it had reached, one a tick: the
// codes due meanwhile were all started at once, in a burst. The log shows
// when each tick came.
TEST(say_schedule_log, RunHeldUpGoesOnACodeATick)
{
    class StoppedOnce final : public playback::RunClock {
    public:
        explicit StoppedOnce(OperationLog &log) : log_(log) {}
        void begin() override { now_ = 0; }
        // Stopped for three seconds while it waits for the third tick.
        bool waitUntil(std::chrono::milliseconds at) override
        {
            if (at.count() == 2 * kTickMs)
                now_ += 3000;
            now_ = std::max<int>(now_, static_cast<int>(at.count()));
            log_.now = now_;
            return true;
        }
        bool passed(std::chrono::milliseconds at) const override { return now_ >= at.count(); }
        bool heldUp(std::chrono::milliseconds at) const override { return now_ >= at.count() + 1000; }

    private:
        OperationLog &log_;
        int now_ = 0;
    };
    OperationLog log;
    const std::set<std::string> missing;
    FakePlayer mp("mp", log, missing);
    FakePlayer mp1("mp1", log, missing);
    StoppedOnce clock(log);
    const playback::RunResult result = playback::RunLoop(mp, mp1, clock, "sounds").run(U"абвгд", {});
    EXPECT_FALSE(result.interrupted);
    const std::string late = std::to_string(kTickMs + 3000); // the second tick's time, and the stop
    const std::string later = std::to_string(2 * kTickMs + 3000);
    const std::string latest = std::to_string(3 * kTickMs + 3000);
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "0 mp1 open sounds/а.wav", "0 mp1 play", std::to_string(kTickMs) + " mp open sounds/б.wav",
                             std::to_string(kTickMs) + " mp play", late + " mp1 close", late + " mp1 open sounds/в.wav",
                             late + " mp1 play", later + " mp close", later + " mp open sounds/г.wav", later + " mp play",
                             latest + " mp1 close", latest + " mp1 open sounds/д.wav", latest + " mp1 play"}));
}

// A clock whose time goes on, also as lines are waited for: the log shows
// when each tick was due.
class DueTimes final : public playback::RunClock {
public:
    explicit DueTimes(OperationLog &log) : log_(log) {}
    void begin() override { origin_ = now_ = std::max(now_, log_.now); }
    // The time goes on, also as lines are waited for; the log shows when each tick was due.
    bool waitUntil(std::chrono::milliseconds at) override
    {
        const int due = origin_ + static_cast<int>(at.count());
        now_ = std::max({now_, log_.now, due});
        log_.now = due;
        return true;
    }
    bool passed(std::chrono::milliseconds at) const override
    {
        return std::max(now_, log_.now) >= origin_ + at.count();
    }
    void shift(std::chrono::nanoseconds by) override
    {
        origin_ += static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(by).count());
    }

private:
    OperationLog &log_;
    int origin_ = 0;
    int now_ = 0;
};

// A run that begins afresh begins its lead-in before now, the whole grid
// with it: the first line, and a line that comes after its place on the
// grid has passed; a line that comes in time keeps the grid. The lead-in is
// asked of the first code's file, and is never more than a tick. Times are those the ticks were due at.
TEST(say_schedule_log, RunsThatBeginAfreshBeginTheirLeadInBeforeNow)
{
    OperationLog log;
    const std::set<std::string> missing;
    FakePlayer mp("mp", log, missing);
    FakePlayer mp1("mp1", log, missing);
    DueTimes clock(log);
    TimedLines feed(log, {{0, U"аб"}, {100, U"в"}, {5000, U"г"}, {5200, U"д"}});
    std::vector<std::string> asked;
    const playback::LeadIn leadIn{[&](const playback::SoundFile &first) {
                                      asked.push_back(first.shownPath());
                                      return std::chrono::milliseconds(first.name == "а.wav" ? 120 : 500);
                                  },
                                  {}};
    playback::RunLoop(mp, mp1, clock, "sounds").run(U"", {}, {}, &feed, {}, leadIn);
    EXPECT_EQ(asked, (std::vector<std::string>{"sounds/а.wav", "sounds/г.wav"}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "-120 mp1 open sounds/а.wav", "-120 mp1 play", "180 mp open sounds/б.wav", "180 mp play",
                             // In time: on the grid, not begun again.
                             "480 mp1 close", "480 mp1 open sounds/-.wav", "480 mp1 play", "780 mp close",
                             "780 mp open sounds/в.wav", "780 mp play",
                             // Long after: afresh, a tick before now at most.
                             "4700 mp1 close", "4700 mp1 open sounds/г.wav", "4700 mp1 play",
                             // In time after "г".
                             "5300 mp1 close", "5300 mp1 open sounds/д.wav", "5300 mp1 play"}));
}

// A run's first start that the output had to place later than due, so
// that none of it went unheard (the run was held up on its way to it),
// moves the whole grid with it: the run's later codes, a line that comes in
// time, and a run that begins afresh, from its own first start. Asked once
// a run, after its first tick.
TEST(say_schedule_log, FirstStartPlacedLaterMovesTheGridWithIt)
{
    using namespace std::chrono_literals;
    OperationLog log;
    const std::set<std::string> missing;
    FakePlayer mp("mp", log, missing);
    FakePlayer mp1("mp1", log, missing);
    DueTimes clock(log);
    TimedLines feed(log, {{0, U"аб"}, {100, U"в"}, {5000, U"г"}, {5200, U"д"}});
    std::vector<std::string> movedAfter; // the log's last line when the move was asked
    const std::chrono::milliseconds moves[] = {7ms, 30ms};
    const playback::LeadIn leadIn{[](const playback::SoundFile &) { return 120ms; },
                                  [&]() -> std::chrono::nanoseconds {
                                      movedAfter.push_back(log.lines.back());
                                      return moves[std::min<std::size_t>(movedAfter.size(), 2) - 1];
                                  }};
    playback::RunLoop(mp, mp1, clock, "sounds").run(U"", {}, {}, &feed, {}, leadIn);
    EXPECT_EQ(movedAfter, (std::vector<std::string>{"-120 mp1 play", "4880 mp1 play"}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "-120 mp1 open sounds/а.wav", "-120 mp1 play", "187 mp open sounds/б.wav", "187 mp play",
                             "487 mp1 close", "487 mp1 open sounds/-.wav", "487 mp1 play", "787 mp close",
                             "787 mp open sounds/в.wav", "787 mp play",
                             // Afresh: its own lead-in before now, then its own move.
                             "4880 mp1 close", "4880 mp1 open sounds/г.wav", "4880 mp1 play",
                             "5510 mp1 close", "5510 mp1 open sounds/д.wav", "5510 mp1 play"}));
}

} // namespace
