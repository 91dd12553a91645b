// The recorder as just started: opens a voice folder, waits as a user may,
// then takes one sound, played into the sound server the moment the window
// says «Говорите». Prints what became of it, and exits 0 if it was heard.
//
// Usage: record_first_take DEFAULT_SOUNDS VOICE_FOLDER TAKE.wav IDLE_SECONDS
// The environment names the sound server; PULSE_SINK is where the take is played.

#include "recorder_keys.h"
#include "recorder_window.h"
#include "sdl_capture.h"

#include "playback/device/device_output.h"
#include "playback/live_player.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>

#include <cstdio>
#include <iostream>

namespace fs = std::filesystem;

namespace {

void waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::cerr << "usage: record_first_take DEFAULT_SOUNDS VOICE_FOLDER TAKE.wav IDLE_SECONDS\n";
        return 2;
    }
    QApplication app(argc, argv);
    const fs::path defaults = argv[1], folder = argv[2];
    const QString take = QString::fromLocal8Bit(argv[3]);
    const int idleMs = int(1000 * std::stod(argv[4]));

    // As start-up builds it.
    auto output = std::make_shared<playback::DeviceOutput>();
    RecorderWindow window(defaults, std::make_unique<record::SdlCapture>(),
                          std::make_unique<playback::LivePlayer>(output), std::make_unique<playback::LivePlayer>(output));
    window.show();
    if (!window.openFolder(folder))
        return 2;
    // Something heard first, as a user listens to what to say; then the idle spell.
    window.listenClick();
    waitFor([] { return false; }, idleMs);

    const auto *status = window.findChild<QLabel *>(QStringLiteral("lblStatus"));
    QElapsedTimer clock;
    clock.start();
    press(&window, Qt::Key_Space, QStringLiteral(" "));
    const auto asked = [&] { return status->text().startsWith(QStringLiteral("Говорите")); };
    waitFor([&] { return asked() || !window.listening(); }, 5000);
    const qint64 toSpeak = clock.elapsed();
    if (!window.listening() || !asked()) {
        std::printf("not listening: %s\n", status->text().toStdString().c_str());
        return 1;
    }
    // The user speaks as soon as asked.
    QProcess player;
    player.start(QStringLiteral("paplay"), {take});
    waitFor([&] { return window.hasPendingTake() || !window.listening(); }, 8000);
    player.waitForFinished(3000);
    if (!window.hasPendingTake()) {
        std::printf("not heard, %lld ms to «Говорите»: %s\n", toSpeak, status->text().toStdString().c_str());
        return 1;
    }
    std::printf("heard, %lld ms to «Говорите»\n", toSpeak);
    return 0;
}
