#pragma once

// Waiting on the event loop, and the message boxes that stand open.

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <functional>

inline bool waitUntil(const std::function<bool()> &done, int milliseconds = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

inline QList<QMessageBox *> openBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes.append(box);
    }
    return boxes;
}

// While it lives, every message box is read and closed as soon as it
// stands; `label` may add to what is noted of it (the time, say).
class BoxCloser {
public:
    explicit BoxCloser(std::function<QString(const QString &)> label = {})
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, label] {
            for (QMessageBox *box : openBoxes()) {
                shown.append(label ? label(box->text()) : box->text());
                box->accept();
            }
        });
        timer_.start();
    }

    QStringList shown;

private:
    QTimer timer_;
};
