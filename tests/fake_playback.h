#pragma once

// Players and a timer that only write down what is done to them, on a clock
// that the test moves by hand.

#include "messages/system_reason.h"
#include "playback/playback_error.h"
#include "playback/scheduler.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct OperationLog {
    int now = 0; // ms
    std::vector<std::string> lines;

    void add(const std::string &line) { lines.push_back(std::to_string(now) + " " + line); }
};

class FakePlayer : public playback::Player {
public:
    FakePlayer(std::string name, OperationLog &log, const std::set<std::string> &missing)
        : name_(std::move(name)), log_(log), missing_(missing)
    {
    }

    void setFileName(const playback::SoundFile &file) override
    {
        // A file already held stays held until the next open() or close().
        fileOpened_ = file;
        file_ = file.shownPath();
    }
    void open() override
    {
        // Closing first means that a failed open leaves the player holding nothing.
        close();
        if (missing_.count(file_)) {
            log_.add(name_ + " open " + file_ + " failed");
            throw playback::cannotOpen(fileOpened_, messages::systemReason(ENOENT));
        }
        log_.add(name_ + " open " + file_);
        holding_ = true;
    }
    void play() override
    {
        if (holding_)
            log_.add(name_ + " play");
    }
    void close() override
    {
        if (holding_)
            log_.add(name_ + " close");
        holding_ = false;
    }
    bool holding() const { return holding_; }

private:
    std::string name_;
    OperationLog &log_;
    const std::set<std::string> &missing_;
    playback::SoundFile fileOpened_;
    std::string file_;
    bool holding_ = false;
};

// A player that notes, for each verb, the time it was told the tick in which
// it came was due: "mp1 play @300" (ms of the steady clock), "mp close @now"
// outside a tick.
class DueLog final : public playback::Player {
public:
    DueLog(std::string name, std::vector<std::string> &lines) : name_(std::move(name)), lines_(lines) {}

    void setFileName(const playback::SoundFile &) override {}
    void open() override { note("open"); }
    void play() override { note("play"); }
    void close() override { note("close"); }
    void setTickDue(std::optional<std::chrono::steady_clock::time_point> due) override { due_ = due; }

private:
    void note(const std::string &verb)
    {
        using std::chrono::duration_cast;
        using std::chrono::milliseconds;
        const std::string at = due_ ? std::to_string(duration_cast<milliseconds>(due_->time_since_epoch()).count())
                                    : std::string("now");
        lines_.push_back(name_ + " " + verb + " @" + at);
    }

    std::string name_;
    std::vector<std::string> &lines_;
    std::optional<std::chrono::steady_clock::time_point> due_;
};

class FakeTimer : public playback::Timer {
public:
    explicit FakeTimer(bool refuses = false) : refuses_(refuses) {}

    void setEnabled(bool on) override
    {
        if (on == on_)
            return;
        // Set before the throw, so a refused timer reports enabled() but not ticking(), and
        // turning it on again returns early without a second throw.
        on_ = on;
        if (on && refuses_)
            throw playback::TimerError();
        ticking_ = on;
    }
    bool enabled() const override { return on_; }
    // Whether ticks come: a refused timer is on without ticking.
    bool ticking() const { return ticking_; }

private:
    bool refuses_;
    bool on_ = false;
    bool ticking_ = false;
};
