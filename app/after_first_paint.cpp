/*
 * An event filter on the window waits for its first paint event, then queues the job behind that
 * event and disposes of itself.
 */
#include "after_first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget &window, std::function<void()> job) : QObject(&window), job_(std::move(job))
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // The filter comes off before the job is moved out, so a second paint cannot queue an
            // emptied function.
            watched->removeEventFilter(this);
            // The frame reaches the screen once the paint is over.
            QTimer::singleShot(0, watched, std::move(job_));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> job_;
};

} // namespace

void afterFirstPaint(QWidget &window, std::function<void()> job)
{
    new FirstPaintWatch(window, std::move(job));
}
