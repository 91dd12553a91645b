// How long the window takes with a huge text: setting it into the field, a
// press of "Сказать" (conversion and the sound string written into its
// field), a tick, Tab through the out-of-sight sound string field, and the
// first key pressed in it, which lays the whole string out. Fake players, so
// that only the window's own work is timed. Then a run on the window's own
// tick timer with the text in the focused field: how late the ticks come.
//
// Usage: click_timing [MEGABYTES...]   (default 1; offscreen unless
// QT_QPA_PLATFORM names another platform, e.g. xcb under xvfb-run)

#include "fake_playback.h"
#include "frmMain.h"
#include "convert/sound_string.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Prose in UTF-8 up to `bytes`: Cyrillic letters are two bytes each.
QString proseOf(std::size_t bytes)
{
    const std::string piece = "Съешь же ещё этих мягких французских булок, да выпей чаю. 1+2=3 № 5% ";
    std::string text;
    while (text.size() + piece.size() <= bytes)
        text += piece;
    return QString::fromStdString(text);
}

// Notes when each recording starts.
class StartClock : public playback::Player {
public:
    explicit StartClock(std::vector<Clock::time_point> &starts) : starts_(starts) {}
    void setFileName(const playback::SoundFile &) override {}
    void open() override {}
    void play() override { starts_.push_back(Clock::now()); }
    void close() override {}

private:
    std::vector<Clock::time_point> &starts_;
};

// The worst lateness of 20 ticks against the grid of the first one.
double worstTickLateMs(const QString &text)
{
    std::vector<Clock::time_point> starts;
    TForm1 window(std::make_unique<StartClock>(starts), std::make_unique<StartClock>(starts));
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        std::printf("click_timing: the window did not become active, so its cursor does not blink\n");
    auto *words = window.findChild<QLineEdit *>(QStringLiteral("txtWords"));
    words->setText(text);
    words->setFocus();
    QApplication::processEvents();
    window.findChild<QPushButton *>(QStringLiteral("btnSpeak"))->click();
    QEventLoop loop;
    QTimer::singleShot(21 * playback::kTickInterval, &loop, &QEventLoop::quit);
    loop.exec();
    window.btnStopClick();

    double worst = 0;
    for (std::size_t k = 1; k < starts.size(); ++k)
        worst = std::max(worst, std::chrono::duration<double, std::milli>(starts[k] - starts[0]).count() -
                                     static_cast<double>(playback::kTickInterval.count()) * static_cast<double>(k));
    return worst;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<double> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtod(argv[i], nullptr));
    if (sizes.empty())
        sizes.push_back(1);

    for (const double megabytes : sizes) {
        OperationLog log;
        std::set<std::string> missing;
        auto timer = std::make_unique<FakeTimer>();
        TForm1 window(std::make_unique<FakePlayer>("mp", log, missing),
                      std::make_unique<FakePlayer>("mp1", log, missing), std::move(timer));
        window.show();
        QApplication::processEvents();
        auto *words = window.findChild<QLineEdit *>(QStringLiteral("txtWords"));
        auto *sounds = window.findChild<SoundStringField *>(QStringLiteral("txtText"));
        auto *speak = window.findChild<QPushButton *>(QStringLiteral("btnSpeak"));

        const QString text = proseOf(static_cast<std::size_t>(megabytes * 1024 * 1024));
        auto start = Clock::now();
        words->setText(text);
        const double setMs = msSince(start);

        start = Clock::now();
        const QString converted = QString::fromStdU32String(convert::toSoundString(text.toStdU32String()));
        const double convertMs = msSince(start);

        start = Clock::now();
        speak->click();
        const double clickMs = msSince(start);
        start = Clock::now();
        QApplication::processEvents();
        const double paintMs = msSince(start);

        constexpr int kTicks = 200;
        start = Clock::now();
        for (int i = 0; i < kTicks; ++i)
            window.tmrTimer();
        const double tickMs = msSince(start) / kTicks;

        words->setFocus();
        start = Clock::now();
        QTest::keyClick(words, Qt::Key_Tab);
        QTest::keyClick(sounds, Qt::Key_Tab);
        QApplication::processEvents();
        const double tabMs = msSince(start);

        sounds->setFocus();
        start = Clock::now();
        QTest::keyClick(sounds, Qt::Key_End);
        QApplication::processEvents();
        const double firstKeyMs = msSince(start);

        std::printf("click_timing %.2f MB (%lld chars, %lld codes): set text %.1f ms, click %.1f ms, "
                    "events after %.1f ms, tick %.3f ms, Tab through the sound string %.1f ms, first key in it "
                    "%.1f ms; of the click, the conversion alone %.1f ms\n",
                    megabytes, static_cast<long long>(text.size()),
                    static_cast<long long>(sounds->soundString().size()), setMs, clickMs, paintMs, tickMs, tabMs,
                    firstKeyMs, convertMs);
        std::printf("click_timing %.2f MB: the focused field with the text, ticks late by at most %.1f ms\n",
                    megabytes, worstTickLateMs(text));
        if (converted != sounds->text())
            std::printf("click_timing: the sound string differs from the conversion\n");
    }
    return 0;
}
