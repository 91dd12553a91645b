// A long run through the real window, its Qt timer and the SDL players, as
// the program is put together: prints how far the ticks stray from their
// grid, and the process's memory and open files as the run goes on.
//
// Usage: long_run SECONDS
// Plays from ./sounds. Prints one "minute" line a minute and a "summary"
// line at the end; exits 1 when an error box came up or the run did not last.

#include "frmMain.h"
#include "playback/live_player.h"
#include "playback/playback_error.h"
#include "playback/device/device_output.h"
#include "playback/scheduler.h"
#include "convert/sound_string.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long rssKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

long openFiles()
{
    long count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count - 1; // the directory being listed
}

// The window's own timer is the only one that repeats every tick interval.
class TickWatch : public QObject {
public:
    std::vector<Clock::time_point> ticks;
    std::vector<QString> errors;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            const auto *timer = qobject_cast<QTimer *>(watched);
            if (timer && !timer->isSingleShot() && timer->intervalAsDuration() == playback::kTickInterval)
                ticks.push_back(Clock::now());
        } else if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                errors.push_back(box->text());
                QMetaObject::invokeMethod(box, [box] { box->done(QMessageBox::Ok); }, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

struct Drift {
    double worstLate = 0;  // ms behind the grid
    double worstEarly = 0; // ms ahead of it
    double meanAbs = 0;
    double last = 0;
};

// Each tick against the grid laid from the press of "Сказать".
Drift driftOf(const std::vector<Clock::time_point> &ticks, Clock::time_point pressed)
{
    Drift drift;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const double due = static_cast<double>(playback::kTickInterval.count()) * static_cast<double>(i + 1);
        const double off = std::chrono::duration<double, std::milli>(ticks[i] - pressed).count() - due;
        drift.worstLate = std::max(drift.worstLate, off);
        drift.worstEarly = std::min(drift.worstEarly, off);
        drift.meanAbs += std::fabs(off);
        drift.last = off;
    }
    if (!ticks.empty())
        drift.meanAbs /= static_cast<double>(ticks.size());
    return drift;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const long seconds = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: long_run SECONDS\n");
        return 2;
    }
    const auto wantedTicks = static_cast<std::size_t>(seconds * 1000 / playback::kTickInterval.count());

    // Letters, spaces and soft pairs only: every code has a recording.
    const QString piece = QStringLiteral("съешь же ещё этих мягких французских булок да выпей чаю ");
    QString text;
    while (convert::toSoundString(text.toStdU32String()).size() < wantedTicks)
        text += piece;

    const long rssAtStart = rssKiB();
    const long filesAtStart = openFiles();
    auto device = std::make_shared<playback::DeviceOutput>();
    TForm1 window(std::make_unique<playback::LivePlayer>(device), std::make_unique<playback::LivePlayer>(device));
    window.show();
    TickWatch watch;
    app.installEventFilter(&watch);

    Clock::time_point pressed;
    long rssAtPress = 0;
    long filesAtPress = 0;
    QTimer minute;
    QObject::connect(&minute, &QTimer::timeout, [&] {
        const Drift d = driftOf(watch.ticks, pressed);
        std::printf("minute ticks %zu late_max %.3f early_max %.3f mean_abs %.3f last %.3f rss_kib %ld fds %ld\n",
                    watch.ticks.size(), d.worstLate, d.worstEarly, d.meanAbs, d.last, rssKiB(), openFiles());
        std::fflush(stdout);
    });
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (watch.ticks.size() >= wantedTicks || !window.timer().enabled()) {
            window.findChild<QPushButton *>(QStringLiteral("btnStop"))->click();
            QApplication::exit(0);
        }
    });
    QTimer::singleShot(0, &app, [&] {
        window.findChild<QLineEdit *>(QStringLiteral("txtWords"))->setText(text);
        rssAtPress = rssKiB();
        filesAtPress = openFiles();
        pressed = Clock::now();
        window.findChild<QPushButton *>(QStringLiteral("btnSpeak"))->click();
        minute.start(60000);
        check.start(100);
    });
    QApplication::exec();

    const Drift d = driftOf(watch.ticks, pressed);
    std::printf("summary ticks %zu late_max %.3f early_max %.3f mean_abs %.3f last %.3f "
                "rss_kib start %ld press %ld end %ld fds start %ld press %ld end %ld errors %zu\n",
                watch.ticks.size(), d.worstLate, d.worstEarly, d.meanAbs, d.last, rssAtStart, rssAtPress, rssKiB(),
                filesAtStart, filesAtPress, openFiles(), watch.errors.size());
    for (const QString &error : watch.errors)
        std::printf("error %s\n", error.simplified().toUtf8().constData());
    return watch.errors.empty() && watch.ticks.size() >= wantedTicks ? 0 : 1;
}
