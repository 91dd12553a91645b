#include "scheduler.h"

#include "convert/utf8.h"

#include <set>
#include <vector>

namespace playback {

Scheduler::Scheduler(Player &mp, Player &mp1, Timer &tmr, const std::u32string &soundString,
                     std::filesystem::path soundsFolder)
    : mp_(mp), mp1_(mp1), tmr_(&tmr), soundString_(soundString), soundsFolder_(std::move(soundsFolder))
{
}

Scheduler::Scheduler(Player &mp, Player &mp1, const std::u32string &soundString, std::filesystem::path soundsFolder)
    : mp_(mp), mp1_(mp1), tmr_(nullptr), soundString_(soundString), soundsFolder_(std::move(soundsFolder))
{
}

void Scheduler::start()
{
    playPos_ = 0;
    // The first tick comes a period from now: time for the output to wake,
    // and for the recordings to be decoded ahead of their ticks.
    std::vector<SoundFile> run;
    std::set<char32_t> seen;
    for (const char32_t code : soundString_) {
        if (seen.insert(code).second)
            run.push_back(soundFileOf(convert::encodeUtf8(std::u32string(1, code)), soundsFolder_));
    }
    mp_.prepare(run);
    mp1_.prepare(run);
    running_ = true;
    switchTimer(true);
}

bool Scheduler::tick(std::optional<std::chrono::steady_clock::time_point> due)
{
    ++playPos_;
    // What the tick does takes effect at the time it was due; it uses one player.
    Player &player = playerAt(playPos_);
    player.setTickDue(due);
    const auto position = static_cast<std::size_t>(playPos_);
    curSound_ = position >= 1 && position <= soundString_.size() ? soundString_.substr(position - 1, 1)
                                                                  : std::u32string();

    try {
        PlaySound(curSound_);
    } catch (...) {
        // A recording that fails must not keep the run from ending.
        player.setTickDue(std::nullopt);
        endRunIfLast();
        throw;
    }
    player.setTickDue(std::nullopt);
    endRunIfLast();
    return running_;
}

void Scheduler::stop()
{
    running_ = false;
    switchTimer(false);
    mp_.close();
    mp1_.close();
}

void Scheduler::forgetFront(std::size_t codes)
{
    playPos_ -= static_cast<std::int32_t>(codes);
}

Player &Scheduler::playerAt(std::int32_t position)
{
    return position % 2 != 0 ? mp1_ : mp_;
}

void Scheduler::PlaySound(const std::u32string &code)
{
    // The player about to be reused is cut as it opens; the other one keeps sounding.
    Player &player = playerAt(playPos_);
    player.setFileName(soundFileOf(convert::encodeUtf8(code), soundsFolder_));
    player.open();
    player.play();
}

void Scheduler::endRunIfLast()
{
    // Read afresh: the length may have changed since the code was taken.
    if (static_cast<std::size_t>(playPos_) >= soundString_.size()) {
        playPos_ = 0;
        running_ = false;
        switchTimer(false);
    }
}

void Scheduler::switchTimer(bool on)
{
    if (tmr_)
        tmr_->setEnabled(on);
}

} // namespace playback
