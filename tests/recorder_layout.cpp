// The recorder's window on the X server, with each message of the table in
// its status line in turn: read back from the server's pixels, nothing
// outside the status line may change (no control pushed or drawn over), and
// the message must fit in it. Prints what it finds; exits 1 on a fault.
//
// Usage: recorder_layout DEFAULT_SOUNDS VOICE_FOLDER [SCREENSHOT_PREFIX]
// SCREENSHOT_PREFIX-idle.png and -longest.png are the window without a
// message and with the longest.

#include "recorder_window.h"

#include "capture.h"
#include "messages/record_texts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QWindow>

#include <cstdio>
#include <iostream>

namespace fs = std::filesystem;
namespace texts = messages::record;

namespace {

class NoCapture : public record::Capture {
public:
    // Opening the microphone fails at once, so take() has no samples to give.
    void start() override { throw record::CaptureError(messages::Message(std::string("none"))); }
    void stop() override {}
    std::vector<float> take() override { return {}; }
    int rate() const override { return 48000; }
};

class SilentPlayer : public playback::Player {
public:
    void setFileName(const playback::SoundFile &) override {}
    void open() override {}
    void play() override {}
    void close() override {}
};

// Remembers whether it was switched on but calls nobody back, so no tick can alter the window
// between two pictures.
class IdleTimer : public playback::Timer {
public:
    void setEnabled(bool on) override { on_ = on; }
    bool enabled() const override { return on_; }

private:
    bool on_ = false;
};

// Keeps the event loop turning while time passes; a plain sleep would leave the new text
// unpainted.
void wait(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The window as the X server shows it, once two looks agree.
QImage shown(QWidget &window)
{
    QImage last;
    // At least two looks are needed, since the first has only a null image to compare with. A
    // window that never settles costs 50 looks of 60 ms, about 3 seconds, and the last look is
    // returned as it is.
    for (int i = 0; i < 50; ++i) {
        wait(60);
        const QImage now = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        // Two failed grabs are both null and would compare equal, so a null image is not accepted
        // as settled.
        if (!now.isNull() && now == last)
            return now;
        last = now;
    }
    return last;
}

// Pixels that differ outside `kept` (in the picture's pixels).
int changedOutside(const QImage &a, const QImage &b, const QRect &kept)
{
    // A window resized by a message counts as wholly changed, which also keeps the loops below
    // from reading outside the smaller picture.
    if (a.size() != b.size())
        return a.width() * a.height();
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            changed += !kept.contains(x, y) && a.pixel(x, y) != b.pixel(x, y);
    }
    return changed;
}

QString text(messages::Text row, const QStringList &args = {})
{
    QString shown = QString::fromUtf8(row.source);
    // Each arg() fills the lowest-numbered place still left, so the values must come in the order
    // of the place numbers.
    for (const QString &arg : args)
        shown = shown.arg(arg);
    return shown;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::cerr << "usage: recorder_layout DEFAULT_SOUNDS VOICE_FOLDER [SCREENSHOT_PREFIX]\n";
        // 2 means the check could not run, as it does for a folder that does not open; 1 is kept
        // for faults in the layout.
        return 2;
    }
    QApplication app(argc, argv);
    const fs::path defaults = argv[1], folder = argv[2];
    const QString shots = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    RecorderWindow window(defaults, std::make_unique<NoCapture>(), std::make_unique<SilentPlayer>(),
                          std::make_unique<SilentPlayer>(), std::make_unique<IdleTimer>());
    window.show();
    if (!window.openFolder(folder))
        return 2;
    auto *status = window.findChild<QLabel *>(QStringLiteral("lblStatus"));

    // Every text the status line shows, its places filled as long as they
    // come: the longest prompt, a voice folder in a home folder, a reason.
    const QString prompt = QStringLiteral("е — долго, без «й», как в «лес»");
    const QString file = QStringLiteral("«/home/пользователь/Мой голос/sounds/ё.wav»: на диске нет места");
    const QString folderName = QStringLiteral("«/home/пользователь/Мой голос»");
    const QString reason = QStringLiteral("ALSA: звуковая карта не открывается: устройство или ресурс заняты");
    // The counts agree with each other: 98 left is 46 to say plus 52 the default set can give.
    const QStringList shownTexts = {
        text(texts::openFolderHint),
        text(texts::allRecorded),
        text(texts::leftToRecord, {QStringLiteral("98"), QStringLiteral("46"), QStringLiteral("52")}),
        text(texts::leftToSay, {QStringLiteral("46")}),
        text(texts::takenFromDefault, {QStringLiteral("52")}) + u' ' +
            text(texts::leftToRecord, {QStringLiteral("98"), QStringLiteral("46"), QStringLiteral("52")}),
        text(texts::listeningStopped),
        text(texts::micStarting),
        text(texts::speakNow, {prompt}),
        text(texts::takeReady),
        text(texts::typeAWord),
        text(texts::notSounding, {QStringLiteral("«/home/пользователь/Мой голос/sounds/ё.wav»: файл повреждён")}),
        text(texts::setComplete),
        text(texts::noMicrophone, {reason}),
        text(texts::noMicrophone, {text(texts::inputStopped)}),
        text(texts::onlySilence),
        text(texts::cannotWrite, {file}),
        text(texts::cannotStart),
        text(texts::openElsewhere, {folderName}),
        text(texts::cannotMakeFolder, {folderName, QStringLiteral("нет доступа")}),
        text(texts::isTheDefaultSet, {folderName}),
        text(texts::cannotWriteFolder, {file}),
        text(texts::heardNothing, {prompt}),
        text(texts::tooShort, {prompt}),
        text(texts::cannotCut, {QStringLiteral("the vowel's onset lies after its end")}),
        text(texts::noTakeFolder),
        text(texts::cannotKeepTake, {file}),
    };

    // Opening the folder may have left a text here, and the reference must show the layout with
    // none.
    status->clear();
    const QImage idle = shown(window);
    if (!shots.isEmpty())
        idle.save(shots + QStringLiteral("-idle.png"));
    // Widget coordinates are logical while the grab is in device pixels: a window 800 wide grabbed
    // as 1600 gives 2, and a label at x 10 is then looked for at 20.
    const qreal scale = idle.width() / qreal(window.width());
    // Measured once, before any message, so a label that grows spills out of this rectangle and is
    // counted as a change.
    const QRect line(status->mapTo(&window, QPoint(0, 0)) * scale, status->size() * scale);
    std::printf("window %dx%d, status line %dx%d at %d,%d (pixels)\n", idle.width(), idle.height(), line.width(),
                line.height(), line.x(), line.y());

    int faults = 0;
    QString longest;
    for (const QString &message : shownTexts) {
        status->setText(message);
        const QImage with = shown(window);
        const int changed = changedOutside(idle, with, line);
        // Asked after the window has settled, at the label's present width: a text needing 60 in a
        // label 40 high does not fit, even if no pixel outside changed.
        const bool fits = status->heightForWidth(status->width()) <= status->height();
        if (changed != 0 || !fits) {
            ++faults;
            std::printf("FAULT: %s: %d pixels changed outside the status line%s\n", message.toStdString().c_str(),
                        changed, fits ? "" : ", and it does not fit in it");
        }
        if (status->heightForWidth(status->width()) >= (longest.isEmpty() ? 0 : status->heightForWidth(status->width())) &&
            message.size() > longest.size())
            longest = message;
    }
    if (!shots.isEmpty()) {
        // The loop leaves its last message in the label, so the chosen one is set again and
        // allowed to settle before saving.
        status->setText(longest);
        shown(window).save(shots + QStringLiteral("-longest.png"));
    }
    std::printf("%lld messages, %d faults\n", static_cast<long long>(shownTexts.size()), faults);
    return faults == 0 ? 0 : 1;
}
