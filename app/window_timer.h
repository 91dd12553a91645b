#pragma once

#include "playback/timer.h"

#include <QTimer>

#include <chrono>
#include <functional>

// The window's tick: a precise Qt timer behind the on/off switch of the schedule.
class WindowTimer : public playback::Timer {
public:
    WindowTimer(std::chrono::milliseconds interval, std::function<void()> onTick);

    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }

private:
    QTimer timer_;
    bool enabled_ = false;
};
