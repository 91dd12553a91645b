// Start-up: the application, its one window, the message loop.

#include "after_first_paint.h"
#include "frmMain.h"
#include "graphical_session.h"
#include "messages/user_language.h"
#include "messages/window_texts.h"
#include "russian_texts.h"
#include "playback/installed/installed_data.h"
#include "playback/live_player.h"
#include "playback/device/device_output.h"

#include <QApplication>
#include <QIcon>

#include <iostream>

namespace {

// Every size, so that the title bar and the task bar each draw one made for them, not a scaled one.
void setIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/slogofon-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

} // namespace

int main(int argc, char **argv)
{
    if (!chooseWindowPlatform()) {
        messages::followUserLanguage();
        std::cerr << messages::inUserLanguage(messages::Message(messages::window::needsGraphicalSession)) << '\n';
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("slogofon"));
    QApplication::setApplicationDisplayName(windowText(messages::window::title));
    QApplication::setApplicationVersion(QStringLiteral(SLOGOFON_VERSION));

    // Opened when a run starts and closed when all is silent: nothing waits for it here.
    auto output = std::make_shared<playback::DeviceOutput>();
    // Started where there is no sounds/ (as from a build tree), it speaks
    // with the installed voice; with neither, each code's box says what is missing.
    TForm1 Form1(std::make_unique<playback::LivePlayer>(output), std::make_unique<playback::LivePlayer>(output), nullptr,
                 playback::soundsHereOrInstalled().value_or(playback::kSoundsFolder));
    Form1.show();
    // Once the window is on the screen, wake the sound server (a fresh one
    // may take a while), so that the first run does not wait for it; and give
    // the window its icon, whose images take longer to read than the window
    // to draw.
    afterFirstPaint(Form1, [output] {
        setIcon();
        output->prepare({});
    });
    return QApplication::exec();
}
