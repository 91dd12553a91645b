// Plays one text through the real window and the real sound output, the way
// the program is put together, and prints when each tick ran, so that a
// recording of the output can be held against the ticks.
//
// Usage: live_run TEXT [--stop-after MS] [--again-after MS] [--linger MS]
//                       [--keys MS] [--cold]
//
// Types TEXT into the text field and presses "Сказать"; with --stop-after it
// presses "Стоп" MS after that; with --again-after it presses "Сказать" once
// more MS after the run has ended by itself. It quits once the (last) run has
// ended and LINGER ms more have passed (default 800, so that the last
// recordings ring out). With --keys it types a letter into the text field
// every MS from another thread, as a person would while the run goes on.
// With --cold the output is not woken before the press, as after its idle
// close.
// Prints, all times in ms since the press of "Сказать" (steady clock):
//   open MS         how long the output took to wake before the press
//   clock MS        the steady clock at the press, for relating other clocks
//   codes STRING    the sound string of the run
//   tick N MS       the Nth tick of the window's timer began
//   stop MS         "Стоп" was pressed
//   again MS OPEN   "Сказать" was pressed again; OPEN 1 if the output was
//                   open just before, else 0
//   end MS          the run was over
//   key MS          a letter typed changed the field MS after it was typed
//   memory KB       the most memory the process held (VmHWM)
//   error TEXT      an error box the window showed (the exit status is then 1)
// Exits 2 on a bad command line, 3 when the run does not end in time.

#include "frmMain.h"
#include "playback/playback_error.h"
#include "playback/live_player.h"
#include "playback/device/device_output.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <QKeyEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Options {
    QString text;
    std::optional<int> stopAfterMs;
    std::optional<int> againAfterMs;
    std::optional<int> keysMs;
    bool cold = false;
    int lingerMs = 800;
};

std::optional<int> parseMs(const char *text)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 600000)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<Options> parseOptions(int argc, char **argv)
{
    Options options;
    bool haveText = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cold") {
            options.cold = true;
        } else if ((arg == "--stop-after" || arg == "--again-after" || arg == "--linger" || arg == "--keys") &&
                   i + 1 < argc) {
            const std::optional<int> ms = parseMs(argv[++i]);
            if (!ms)
                return std::nullopt;
            if (arg == "--stop-after")
                options.stopAfterMs = ms;
            else if (arg == "--again-after")
                options.againAfterMs = ms;
            else if (arg == "--keys")
                options.keysMs = std::max(*ms, 1);
            else
                options.lingerMs = *ms;
        } else if (!haveText && !arg.starts_with("--")) {
            options.text = QString::fromUtf8(argv[i]);
            haveText = true;
        } else {
            return std::nullopt;
        }
    }
    if (!haveText)
        return std::nullopt;
    return options;
}

// Watches the events of the whole application: the window's tick timer
// firing is the start of a tick; an error box is noted and closed, since
// nobody is there to press OK.
class Observer : public QObject {
public:
    std::vector<Clock::time_point> ticks;
    std::vector<QString> errors;
    // Runs once the tick's own handler has returned.
    std::function<void()> afterTick;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            const auto *timer = qobject_cast<QTimer *>(watched);
            // Only the window's timer repeats every tick; ours are single shots.
            if (timer && !timer->isSingleShot() && timer->intervalAsDuration() == playback::kTickInterval) {
                ticks.push_back(Clock::now());
                if (afterTick)
                    QMetaObject::invokeMethod(this, afterTick, Qt::QueuedConnection);
            }
        } else if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                errors.push_back(box->text());
                QMetaObject::invokeMethod(box, [box] { box->done(QMessageBox::Ok); }, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

long peakMemoryKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

template <typename T> T *child(QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "live_run: the window has no %s\n", name);
        std::exit(4);
    }
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    // Nobody looks at the window: no display is needed unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: live_run TEXT [--stop-after MS] [--again-after MS] [--linger MS] [--keys MS] "
                             "[--cold]\n");
        return 2;
    }

    // As the program puts it together.
    auto output = std::make_shared<playback::DeviceOutput>();
    TForm1 window(std::make_unique<playback::LivePlayer>(output), std::make_unique<playback::LivePlayer>(output));
    window.show();
    // The program wakes the output once its window is up; a user takes longer
    // to type than the output takes to wake, which is waited for here.
    const Clock::time_point openStart = Clock::now();
    if (!options->cold) {
        output->prepare({});
        try {
            output->open();
        } catch (const playback::PlaybackError &error) {
            std::fprintf(stderr, "live_run: %s (the first recording tries again)\n", error.what());
        }
    }
    const double openMs = msBetween(openStart, Clock::now());

    Observer observer;
    app.installEventFilter(&observer);

    auto *words = child<QLineEdit>(window, "txtWords");
    auto *soundString = child<SoundStringField>(window, "txtText");
    auto *speak = child<QPushButton>(window, "btnSpeak");
    auto *stop = child<QPushButton>(window, "btnStop");

    Clock::time_point pressed;
    std::optional<Clock::time_point> stopped;
    std::optional<Clock::time_point> ended;
    std::optional<Clock::time_point> again;
    bool openBeforeAgain = false;
    int status = 0;

    // After the linger, whatever the output still has to sound (a sound
    // server that stalled at start plays late) is waited for, up to 5 s.
    QTimer drained;
    drained.setInterval(10);
    int drainPolls = 0;
    QObject::connect(&drained, &QTimer::timeout, [&] {
        if (!output->sounding() || ++drainPolls > 500)
            QApplication::exit(0);
    });
    auto finishAfterLinger = [&] {
        QTimer::singleShot(options->lingerMs, Qt::PreciseTimer, &app, [&drained] { drained.start(); });
    };
    // The run is over once the tick that took the last code has switched the timer off.
    observer.afterTick = [&] {
        if (ended || window.timer().enabled())
            return;
        ended = observer.ticks.back();
        if (!options->againAfterMs || again) {
            finishAfterLinger();
            return;
        }
        QTimer::singleShot(*options->againAfterMs, Qt::PreciseTimer, &app, [&] {
            openBeforeAgain = output->isOpen();
            again = Clock::now();
            ended.reset();
            speak->click();
        });
    };

    QTimer::singleShot(0, &app, [&] {
        words->setText(options->text);
        pressed = Clock::now();
        speak->click();
        if (options->stopAfterMs) {
            QTimer::singleShot(*options->stopAfterMs, Qt::PreciseTimer, &app, [&] {
                if (ended)
                    return;
                stopped = Clock::now();
                stop->click();
                ended = stopped;
                finishAfterLinger();
            });
        }
    });

    // A character becomes at most a word of eight codes ("4" is "четыре").
    const qsizetype mostCodes = options->text.size() * 8 + 1;
    const auto limitMs = std::min<qsizetype>(mostCodes * playback::kTickInterval.count() * (options->againAfterMs ? 2 : 1) + 5000 +
                                                 options->againAfterMs.value_or(0) + options->lingerMs,
                                             3600000);
    QTimer::singleShot(static_cast<int>(limitMs), &app, [&] {
        std::fprintf(stderr, "live_run: the run did not end in time\n");
        status = 3;
        QApplication::exit(3);
    });

    // The letters are typed from another thread, so that a window that does
    // not answer is timed from when the key came, not from when it woke.
    std::mutex keysMutex;
    std::vector<Clock::time_point> typed;
    std::vector<double> keyMs;
    std::atomic<bool> typing{options->keysMs.has_value()};
    QObject::connect(words, &QLineEdit::textChanged, [&] {
        const std::lock_guard lock(keysMutex);
        if (keyMs.size() < typed.size())
            keyMs.push_back(msBetween(typed[keyMs.size()], Clock::now()));
    });
    std::thread typist;
    if (options->keysMs) {
        typist = std::thread([&] {
            while (typing) {
                std::this_thread::sleep_for(std::chrono::milliseconds(*options->keysMs));
                if (!typing)
                    break;
                {
                    const std::lock_guard lock(keysMutex);
                    // One at a time: the next is typed once this one has been answered.
                    if (keyMs.size() < typed.size())
                        continue;
                    typed.push_back(Clock::now());
                }
                QCoreApplication::postEvent(words, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier,
                                                                 QStringLiteral("x")));
            }
        });
    }

    const int loop = QApplication::exec();
    typing = false;
    if (typist.joinable())
        typist.join();
    if (status == 0)
        status = loop;

    std::printf("open %.3f\n", openMs);
    std::printf("clock %.3f\n", std::chrono::duration<double, std::milli>(pressed.time_since_epoch()).count());
    std::printf("codes %s\n", QString::fromStdU32String(soundString->soundString()).toUtf8().constData());
    for (std::size_t i = 0; i < observer.ticks.size(); ++i)
        std::printf("tick %zu %.3f\n", i + 1, msBetween(pressed, observer.ticks[i]));
    if (stopped)
        std::printf("stop %.3f\n", msBetween(pressed, *stopped));
    if (again)
        std::printf("again %.3f %d\n", msBetween(pressed, *again), openBeforeAgain ? 1 : 0);
    if (ended)
        std::printf("end %.3f\n", msBetween(pressed, *ended));
    for (const double ms : keyMs)
        std::printf("key %.3f\n", ms);
    std::printf("memory %ld\n", peakMemoryKb());
    for (const QString &error : observer.errors)
        std::printf("error %s\n", error.simplified().toUtf8().constData());
    if (!observer.errors.empty() && status == 0)
        status = 1;
    return status;
}
