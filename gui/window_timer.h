#pragma once

#include "playback/timer.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// The window's tick: a precise Qt timer behind the on/off switch of the schedule.
class WindowTimer : public playback::Timer {
public:
    WindowTimer(std::chrono::milliseconds interval, std::function<void()> onTick);

    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }
    std::optional<std::chrono::steady_clock::time_point> tickDue() const override { return due_; }

private:
    QTimer timer_;
    bool enabled_ = false;
    std::chrono::steady_clock::time_point next_; // when the coming tick is due
    std::optional<std::chrono::steady_clock::time_point> due_;
};
