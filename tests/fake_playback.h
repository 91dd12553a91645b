/*
 * Players given the same OperationLog write into one list, so a test can check their order against
 * each other, each line stamped with `now`. The log and the set of missing paths are held by
 * reference and must outlive the players.
 */
#pragma once

// Players and a timer that only write down what is done to them, on a clock
// that the test moves by hand.

#include "messages/system_reason.h"
#include "playback/playback_error.h"
#include "playback/scheduler.h"

#include <cerrno>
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
