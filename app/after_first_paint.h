#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs `job` once, as soon as `window` has painted and shown its first frame:
// for start-up work the user need not wait for.
void afterFirstPaint(QWidget &window, std::function<void()> job);
