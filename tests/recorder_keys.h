#pragma once

// The recorder's keys as a user presses them, for the tests that drive it.

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// To the control with the focus, or to the window once a box has taken the focus away.
inline void press(QWidget *window, int key, const QString &text = {})
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
}
