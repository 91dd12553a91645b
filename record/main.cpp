// Start-up of the recorder: the application, its window, the folder named on
// the command line, the message loop.

#include "default_sounds.h"
#include "recorder_window.h"
#include "sdl_capture.h"

#include "playback/audio_device.h"
#include "playback/sdl_player.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QProcess>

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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("slogofon-record"));
    QApplication::setApplicationDisplayName(QStringLiteral("Слогофон: запись голоса"));
    QApplication::setApplicationVersion(QStringLiteral(SLOGOFON_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/slogofon-48.png")));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Записывает свой голос для Слогофона: по одной записи на каждый звук."));
    options.addHelpOption();
    options.addVersionOption();
    options.addPositionalArgument(QStringLiteral("ПАПКА"), QStringLiteral("папка голоса (в ней будет sounds/)"));
    options.process(app);

    const auto defaults = record::defaultSoundsFolder(QCoreApplication::applicationDirPath().toStdString());
    if (!defaults) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                              QStringLiteral("Не найден стандартный набор записей Слогофона: "
                                             "переустановите программу."));
        return 1;
    }

    auto device = std::make_shared<playback::AudioDevice>();
    RecorderWindow window(*defaults, std::make_unique<record::SdlCapture>(),
                          std::make_unique<playback::SdlPlayer>(device), std::make_unique<playback::SdlPlayer>(device),
                          nullptr, startSlogofon);
    window.show();
    if (!options.positionalArguments().isEmpty())
        window.openFolder(options.positionalArguments().first().toStdString());
    return QApplication::exec();
}
