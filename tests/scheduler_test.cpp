/*
 * Steps the scheduler over short sound strings on a simulated clock and compares the log of player
 * operations with the expected one, line by line. Both players write to one shared log, so a test
 * sees the order between them as well as the time of each operation. Starting a run opens nothing:
 * the first code plays at the next tick, 300 ms on, and each later tick takes the next code. Codes
 * at odd places go to mp1 and those at even places to mp. The last tests drop the timer and call
 * tick themselves, to check its due times and its result.
 */
#include "fake_playback.h"
#include "playback/scheduler.h"
#include "tick_grid.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>

namespace {

using Lines = std::vector<std::string>;

// A run on the virtual clock: the timer fires every tick while it is on.
struct VirtualRun {
    // Declared ahead of the players and the scheduler, because members are built in this order and
    // those take the log, the missing set and the string in their initialisers.
    OperationLog log;
    std::set<std::string> missing;
    FakePlayer mp{"mp", log, missing};
    FakePlayer mp1{"mp1", log, missing};
    FakeTimer tmr;
    std::u32string soundString;
    playback::Scheduler scheduler{mp, mp1, tmr, soundString};
    std::vector<std::string> errors;

    // The string is set before start, since start already names the files of the run to the
    // players. The scheduler was built while the string was empty and sees what is put in it
    // later.
    void speak(const std::u32string &sounds)
    {
        soundString = sounds;
        scheduler.start();
    }

    // Moves the clock to `until`, ticking on the grid.
    void runUntil(int until, const std::function<void(int)> &atTick = {})
    {
        // The clock keeps its value between calls, so a test can run to 600, act, and run on to
        // 3000. It moves on even while the timer is off.
        tickOnTheGrid(log, until, [this] { return tmr.ticking(); }, [&] {
            // Called before the scheduler's own tick, so a string changed here at 600 is the one
            // the tick at 600 reads.
            if (atTick)
                atTick(log.now);
            try {
                scheduler.tick();
            } catch (const playback::PlaybackError &error) {
                // The error is kept with its clock time and goes no further, which lets the
                // ticking continue after a code that fails.
                errors.push_back(std::to_string(log.now) + " " + error.what());
            }
        });
    }
};

TEST(Scheduler, OneCodePlaysOnOddPlayerAndEndsTheRun)
{
    VirtualRun run;
    run.speak(U"а");
    // Leaves time for three more ticks after the one at 300; the log shows that none of them
    // opened anything.
    run.runUntil(1200);
    EXPECT_EQ(run.log.lines, (Lines{"300 mp1 open sounds/а.wav", "300 mp1 play"}));
    EXPECT_EQ(run.scheduler.playPos(), 0);
    EXPECT_EQ(run.scheduler.curSound(), U"а");
    EXPECT_FALSE(run.tmr.enabled());
    EXPECT_TRUE(run.mp1.holding()) << "the last recording plays to its end";
}

// A player that notes what it is asked to make ready.
class PreparedPlayer final : public FakePlayer {
public:
    using FakePlayer::FakePlayer;
    void prepare(const std::vector<playback::SoundFile> &run) override
    {
        // Notes the paths in the order given and without removing repeats, so a file named twice
        // would show in the comparison.
        for (const playback::SoundFile &file : run)
            prepared.push_back(file.shownPath());
    }
    Lines prepared;
};

TEST(Scheduler, RunNamesItsFilesAheadEachOnceInTheOrderTheyOpen)
{
    OperationLog log;
    std::set<std::string> missing;
    PreparedPlayer mp{"mp", log, missing};
    PreparedPlayer mp1{"mp1", log, missing};
    FakeTimer tmr;
    // Six codes but four different files: the second n and the second а add nothing to the list.
    const std::u32string sounds = U"nаnа-о";
    playback::Scheduler scheduler{mp, mp1, tmr, sounds};
    scheduler.start();
    const Lines wanted{"sounds/n.wav", "sounds/а.wav", "sounds/-.wav", "sounds/о.wav"};
    // Both players are told of the whole run, not just of the codes that fall to each.
    EXPECT_EQ(mp.prepared, wanted);
    EXPECT_EQ(mp1.prepared, wanted);
    EXPECT_TRUE(log.lines.empty()) << "nothing is opened before its tick";
}

TEST(Scheduler, PlayersTakeTurnsAndEachIsCutWhenReused)
{
    VirtualRun run;
    run.speak(U"nаnа");
    // The four codes take the ticks at 300, 600, 900 and 1200. A player comes round again after
    // two ticks, so a recording is cut at 600 ms if another code needs its player.
    run.runUntil(3000);
    EXPECT_EQ(run.log.lines, (Lines{
                                 "300 mp1 open sounds/n.wav",
                                 "300 mp1 play",
                                 "600 mp open sounds/а.wav",
                                 "600 mp play",
                                 "900 mp1 close",
                                 "900 mp1 open sounds/n.wav",
                                 "900 mp1 play",
                                 "1200 mp close",
                                 "1200 mp open sounds/а.wav",
                                 "1200 mp play",
                             }));
    EXPECT_FALSE(run.tmr.enabled());
    EXPECT_EQ(run.scheduler.playPos(), 0);
    EXPECT_TRUE(run.mp.holding());
    EXPECT_TRUE(run.mp1.holding());
}

TEST(Scheduler, SeparatorIsARecordingLikeAnyOther)
{
    VirtualRun run;
    run.speak(U"а-");
    run.runUntil(600);
    // The first tick logs an open and a play, so index 2 is the first operation of the second
    // tick.
    EXPECT_EQ(run.log.lines[2], "600 mp open sounds/-.wav");
}

TEST(Scheduler, FailingCodeIsReportedAndTheRunGoesOn)
{
    VirtualRun run;
    run.missing = {"sounds/б.wav"};
    run.speak(U"абв");
    run.runUntil(3000);
    // The failed open uses up its turn: there is no play at 600, and в still goes to mp1 as the
    // third code.
    EXPECT_EQ(run.log.lines, (Lines{
                                 "300 mp1 open sounds/а.wav",
                                 "300 mp1 play",
                                 "600 mp open sounds/б.wav failed",
                                 "900 mp1 close",
                                 "900 mp1 open sounds/в.wav",
                                 "900 mp1 play",
                             }));
    EXPECT_EQ(run.errors, (Lines{"600 Cannot open \"sounds/б.wav\": No such file or directory"}));
    EXPECT_FALSE(run.tmr.enabled());
}

TEST(Scheduler, FailingLastCodeStillEndsTheRun)
{
    VirtualRun run;
    run.missing = {"sounds/б.wav"};
    run.speak(U"аб");
    run.runUntil(3000);
    EXPECT_EQ(run.errors.size(), 1u);
    // The end of the run has to be settled even though the open throws, or the timer would go on
    // ticking past the last code.
    EXPECT_FALSE(run.tmr.enabled());
    EXPECT_EQ(run.scheduler.playPos(), 0);
    // Ended by the failing tick itself: nothing is opened after it.
    EXPECT_EQ(run.log.lines, (Lines{"300 mp1 open sounds/а.wav", "300 mp1 play", "600 mp open sounds/б.wav failed"}));
}

TEST(Scheduler, MissingFolderGivesOneErrorPerCodeThenStops)
{
    VirtualRun run;
    run.missing = {"sounds/а.wav", "sounds/б.wav", "sounds/в.wav"};
    run.speak(U"абв");
    run.runUntil(6000);
    EXPECT_EQ(run.errors.size(), 3u);
    EXPECT_FALSE(run.tmr.enabled());
    // No close comes before the open at 900, because mp1 holds nothing after its failure at 300.
    EXPECT_EQ(run.log.lines, (Lines{"300 mp1 open sounds/а.wav failed", "600 mp open sounds/б.wav failed",
                                    "900 mp1 open sounds/в.wav failed"}));
}

TEST(Scheduler, StopSilencesBothPlayersAndKeepsThePosition)
{
    VirtualRun run;
    run.speak(U"абвг");
    run.runUntil(600);
    run.scheduler.stop();
    run.runUntil(3000);
    EXPECT_EQ(run.log.lines, (Lines{
                                 "300 mp1 open sounds/а.wav",
                                 "300 mp1 play",
                                 "600 mp open sounds/б.wav",
                                 "600 mp play",
                                 "600 mp close",
                                 "600 mp1 close",
                             }));
    // Two codes were played, so the position stays at 2; a run that ends by itself goes back to 0.
    EXPECT_EQ(run.scheduler.playPos(), 2);
    EXPECT_FALSE(run.tmr.enabled());

    run.log.lines.clear();
    run.speak(U"д");
    run.runUntil(3300);
    // The new run begins with its first code on mp1 whatever position was kept, and needs no close
    // since stop had closed both players.
    EXPECT_EQ(run.log.lines, (Lines{"3300 mp1 open sounds/д.wav", "3300 mp1 play"}));
}

TEST(Scheduler, StopWhileIdleIsHarmless)
{
    VirtualRun run;
    run.scheduler.stop();
    // The players hold nothing yet, so stopping leaves no close in the log.
    EXPECT_TRUE(run.log.lines.empty());
    EXPECT_FALSE(run.tmr.enabled());
}

// Speaking again during a run restarts at the next tick, on the same grid,
// without closing the players first.
TEST(Scheduler, SpeakingDuringARunAfterAnOddPosition)
{
    VirtualRun run;
    run.speak(U"абвг");
    run.runUntil(900); // а on mp1, б on mp, в on mp1
    run.log.lines.clear();
    // The player follows from the place in the new string, not from who played last: д goes to mp1
    // although в was also there.
    run.speak(U"де");
    run.runUntil(3000);
    EXPECT_EQ(run.log.lines, (Lines{
                                 "1200 mp1 close", // в is cut after 300 ms
                                 "1200 mp1 open sounds/д.wav",
                                 "1200 mp1 play",
                                 "1500 mp close", // б rang for 900 ms
                                 "1500 mp open sounds/е.wav",
                                 "1500 mp play",
                             }));
}

TEST(Scheduler, SpeakingDuringARunAfterAnEvenPosition)
{
    VirtualRun run;
    run.speak(U"абвг");
    run.runUntil(600); // а on mp1, б on mp
    run.log.lines.clear();
    // A run of one code uses mp1 alone, so nothing closes mp.
    run.speak(U"д");
    run.runUntil(3000);
    EXPECT_EQ(run.log.lines, (Lines{
                                 "900 mp1 close",
                                 "900 mp1 open sounds/д.wav",
                                 "900 mp1 play",
                             }));
    EXPECT_TRUE(run.mp.holding()) << "б rings on to its end";
}

TEST(Scheduler, ShortenedStringGivesTheEmptyCodeAndEnds)
{
    VirtualRun run;
    run.speak(U"абвг");
    run.runUntil(600, [&](int now) {
        if (now == 600)
            run.soundString = U"а";
    });
    EXPECT_EQ(run.log.lines.back(), "600 mp play");
    // The second place is now past the end of the string, which gives an empty code and so a path
    // with no name before the extension. It is opened and played like any other.
    EXPECT_EQ(run.log.lines[2], "600 mp open sounds/.wav");
    EXPECT_EQ(run.scheduler.curSound(), U"");
    EXPECT_FALSE(run.tmr.enabled());
}

TEST(Scheduler, LengthenedStringIsPlayedOn)
{
    VirtualRun run;
    run.speak(U"аб");
    run.runUntil(3000, [&](int now) {
        if (now == 600)
            run.soundString = U"абв";
    });
    // The end is judged by the string as it is at the tick, so the code added at 600 is played at
    // 900. The last line is its play, and the one before it its open.
    EXPECT_EQ(run.log.lines[run.log.lines.size() - 2], "900 mp1 open sounds/в.wav");
    EXPECT_FALSE(run.tmr.enabled());
}

// Each tick tells the player it uses the time it was due, for what it does in it,
// and "now" once it is over, a failing open included: Стоп after a tick cuts
// at once, not at the time of the tick before.
TEST(Scheduler, TicksTellThePlayersWhenTheyWereDueAndNoneAfter)
{
    Lines lines;
    DueLog mp("mp", lines);
    struct FailingOpen final : playback::Player {
        explicit FailingOpen(Lines &lines) : log("mp1", lines) {}
        void setFileName(const playback::SoundFile &file) override { log.setFileName(file); }
        void open() override
        {
            // Logged before the throw, so the failed attempt and its due time still appear among
            // the lines.
            log.open();
            throw playback::cannotOpen(playback::soundFileOf("а"), messages::systemReason(ENOENT));
        }
        void play() override { log.play(); }
        void close() override { log.close(); }
        void setTickDue(std::optional<std::chrono::steady_clock::time_point> due) override { log.setTickDue(due); }
        DueLog log;
    } mp1(lines);
    const std::u32string sounds = U"аба";
    // Built without a timer, so the test makes each tick itself and passes the time it was due.
    playback::Scheduler scheduler(mp, mp1, sounds);
    scheduler.start();
    // A default time point is the clock's epoch, so the offsets added below are the numbers after
    // the @ in the log.
    const std::chrono::steady_clock::time_point origin;
    EXPECT_THROW(scheduler.tick(origin + std::chrono::milliseconds(300)), playback::PlaybackError);
    EXPECT_TRUE(scheduler.running()) << "a failing code is not the end of the run";
    EXPECT_TRUE(scheduler.tick(origin + std::chrono::milliseconds(600)));
    scheduler.stop();
    EXPECT_FALSE(scheduler.running());
    // Had the due time outlived its tick, the closes would read @600 instead of @now. Stop also
    // closes mp1, whose open had failed.
    EXPECT_EQ(lines, (Lines{"mp1 open @300", "mp open @600", "mp play @600", "mp close @now", "mp1 close @now"}));
}

// A schedule with no timer of its own says at each tick whether the run goes on.
TEST(Scheduler, TickSaysWhetherTheRunGoesOn)
{
    const struct {
        std::u32string sounds;
        std::vector<bool> goesOn; // after each tick
    } cases[] = {
        {U"а", {false}},
        {U"аб", {true, false}},
        {U"абв", {true, true, false}},
    };
    for (const auto &c : cases) {
        OperationLog log;
        const std::set<std::string> missing;
        FakePlayer mp("mp", log, missing);
        FakePlayer mp1("mp1", log, missing);
        playback::Scheduler scheduler(mp, mp1, c.sounds);
        EXPECT_FALSE(scheduler.running()) << "no run before start";
        scheduler.start();
        EXPECT_TRUE(scheduler.running());
        std::vector<bool> goesOn;
        // One tick for each code: three codes give true, true, false, the last tick itself
        // reporting the end.
        for (std::size_t tick = 0; tick < c.sounds.size(); ++tick)
            goesOn.push_back(scheduler.tick());
        EXPECT_EQ(goesOn, c.goesOn) << c.sounds.size() << " codes";
        EXPECT_FALSE(scheduler.running());
        EXPECT_EQ(scheduler.playPos(), 0);
    }
}

} // namespace
