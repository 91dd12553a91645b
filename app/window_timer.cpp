#include "window_timer.h"

WindowTimer::WindowTimer(std::chrono::milliseconds interval, std::function<void()> onTick)
{
    // A coarse timer may wander by 5 % of its interval; the grid must hold.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval);
    QObject::connect(&timer_, &QTimer::timeout, std::move(onTick));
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
    timer_.start();
    if (!timer_.isActive())
        throw playback::TimerError();
}
