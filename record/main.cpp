// Start-up of the recorder: the application, its window, the folder named on
// the command line, the message loop.

#include "quit_on_signals.h"
#include "recorder_window.h"
#include "russian_texts.h"
#include "messages/record_texts.h"
#include "sdl_capture.h"

#include "files/end_by_signal.h"
#include "playback/live_player.h"
#include "playback/device/device_output.h"
#include "playback/installed/installed_data.h"
#include "playback/sound_file.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>

namespace fs = std::filesystem;

namespace {

// Слогофон plays sounds/ under its working folder: started there, it speaks
// with the voice just recorded.
bool startSlogofon(const fs::path &folder)
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("slogofon"));
    const QString program = QFileInfo(beside).isExecutable() ? beside : QStringLiteral("slogofon");
    return QProcess::startDetached(program, {}, QString::fromStdString(folder.string()));
}

// The recorder's whole life; `signal` is the one that ended it, if one did.
int run(int argc, char **argv, int &signal)
{
    QApplication app(argc, argv);
    const record::QuitOnSignals quitOnSignals;
    QApplication::setApplicationName(QStringLiteral("slogofon-record"));
    QApplication::setOrganizationName(QStringLiteral("slogofon"));
    QApplication::setApplicationDisplayName(windowText(messages::record::title));
    QApplication::setApplicationVersion(QStringLiteral(SLOGOFON_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/slogofon-48.png")));
    // Before the command line is read: its help and complaints are Qt's words too.
    installQtRussian();

    QCommandLineParser options;
    options.setApplicationDescription(windowText(messages::record::description));
    options.addHelpOption();
    options.addVersionOption();
    options.addPositionalArgument(windowText(messages::record::folderArgument), windowText(messages::record::folderArgumentHelp));
    options.process(app);

    // The default set names every code and lends its silences.
    const auto data = playback::dataFolderFrom(QCoreApplication::applicationDirPath().toStdString());
    if (!data) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                              windowText(messages::record::noDefaultSet));
        return 1;
    }

    // Opened when something is played and closed when all is silent.
    auto output = std::make_shared<playback::DeviceOutput>();
    RecorderWindow window(*data / playback::kSoundsFolder, std::make_unique<record::SdlCapture>(),
                          std::make_unique<playback::LivePlayer>(output), std::make_unique<playback::LivePlayer>(output),
                          nullptr, startSlogofon);
    // The voice of the last session, unless another is named: the work goes
    // on where it stopped.
    QSettings settings;
    QObject::connect(&window, &RecorderWindow::folderOpened, &window,
                     [&settings](const QString &folder) {
                         settings.setValue(QStringLiteral("folder"), folder);
                         settings.sync();
                     });
    window.show();
    const QString last = settings.value(QStringLiteral("folder")).toString();
    if (!options.positionalArguments().isEmpty())
        window.openFolder(options.positionalArguments().first().toStdString());
    else if (!last.isEmpty() && QFileInfo(last).isDir())
        window.openFolder(last.toStdString());
    const int status = QApplication::exec();
    signal = quitOnSignals.received();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    int signal = 0;
    const int status = run(argc, argv, signal);
    // Only once the window and its takes are gone.
    if (signal != 0)
        files::endBySignal(signal);
    return status;
}
