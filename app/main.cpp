// Start-up: the application, its one window, the message loop.

#include "frmMain.h"
#include "messages/window_texts.h"
#include "russian_texts.h"
#include "playback/audio_device.h"
#include "playback/device_error.h"
#include "playback/sdl_player.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("slogofon"));
    QApplication::setApplicationDisplayName(windowText(messages::window::title));
    QApplication::setApplicationVersion(QStringLiteral(SLOGOFON_VERSION));
    // Every size, so that the title bar and the task bar each draw one made for them, not a scaled one.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/slogofon-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    auto device = std::make_shared<playback::AudioDevice>();
    try {
        // Wake the sound output now, so that the first sounds of a run are not lost.
        device->open();
    } catch (const playback::DeviceError &) {
        // The first recording opened tries again and reports why it fails.
    }

    TForm1 Form1(std::make_unique<playback::SdlPlayer>(device), std::make_unique<playback::SdlPlayer>(device));
    Form1.show();
    return QApplication::exec();
}
