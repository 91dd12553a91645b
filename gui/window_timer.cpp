#include "window_timer.h"

#include <algorithm>

WindowTimer::WindowTimer(std::chrono::milliseconds interval, std::function<void()> onTick)
{
    // A coarse timer may wander by 5 % of its interval; the grid must hold.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval);
    QObject::connect(&timer_, &QTimer::timeout, [this, onTick = std::move(onTick)] {
        // As Qt keeps a precise timer: on its grid, unless a whole period was
        // missed, and then a period from now.
        const auto now = std::chrono::steady_clock::now();
        due_ = std::min(next_, now);
        next_ = *due_ + timer_.intervalAsDuration();
        if (next_ < now)
            next_ = now + timer_.intervalAsDuration();
        onTick();
        due_.reset();
    });
}

void WindowTimer::setEnabled(bool on)
{
    if (on == enabled_)
        return; // an enabled timer keeps its period
    enabled_ = on;
    if (!on) {
        timer_.stop();
        return;
    }
    next_ = std::chrono::steady_clock::now() + timer_.intervalAsDuration();
    timer_.start();
    if (!timer_.isActive())
        throw playback::TimerError();
}
