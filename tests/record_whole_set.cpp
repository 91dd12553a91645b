// Records a whole voice with no person at the microphone: for each code the
// recorder asks for, a synthesiser says it, the take is played into the sound
// server the recorder listens to, and the keys a user would press are
// pressed. Prints the figures of the run.
//
// Usage: record_whole_set DEFAULT_SOUNDS VOICE_FOLDER TAKES_FOLDER
// The environment names the sound server; PULSE_SINK is where takes are played.

#include "recorder_keys.h"
#include "recorder_window.h"
#include "sdl_capture.h"

#include "playback/live_player.h"
#include "playback/device/device_output.h"
#include "voice/take.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What espeak-ng is given for each code: a stressed syllable or a long vowel
// in its own phonemes (its text reading leaves "на" unstressed), or the word.
std::string speakable(const record::CodeInfo &info)
{
    static const std::map<std::string, std::string> phonemes = {
        {"а", "'a:"}, {"о", "'o:"}, {"у", "'u:"}, {"и", "'i:"}, {"ы", "'y:"}, {"э", "'E:"}, {"е", "'e:"},
        {"я", "j'a:"}, {"ё", "j'o:"}, {"ю", "j'u:"},
        {"б", "b'a"}, {"в", "v'a"}, {"г", "g'a"}, {"д", "d'a"}, {"ж", "Z'a"}, {"з", "z'a"}, {"к", "k'a"},
        {"л", "l'a"}, {"м", "m'a"}, {"н", "n'a"}, {"п", "p'a"}, {"р", "r'a"}, {"с", "s'a"}, {"т", "t'a"},
        {"ф", "f'a"}, {"х", "x'a"}, {"ц", "ts'a"}, {"ш", "S'a"}, {"ч", "tS;'a"}, {"щ", "S;'a"}, {"й", "j'a"},
        {"b", "b;'a"}, {"v", "v;'a"}, {"g", "g;'i"}, {"d", "d;'a"}, {"z", "z;'a"}, {"k", "k;'i"}, {"l", "l;'a"},
        {"m", "m;j'a"}, {"n", "n;'a"}, {"p", "p;'a"}, {"r", "r;'a"}, {"s", "s;j'a"}, {"t", "t;'a"}, {"f", "f;'a"},
        {"x", "ks'a"},
    };
    const auto it = phonemes.find(info.code);
    return it != phonemes.end() ? "[[" + it->second + "]]" : info.prompt;
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds of sound in a take, its silences at either end left out.
double spokenSeconds(const fs::path &file)
{
    const voice::Take take = voice::readTake(file);
    const auto loud = [](float v) { return std::abs(v) > 0.003f; };
    const auto first = std::find_if(take.samples.begin(), take.samples.end(), loud);
    const auto last = std::find_if(take.samples.rbegin(), take.samples.rend(), loud);
    if (first == take.samples.end())
        return 0;
    return double(std::distance(first, last.base())) / take.rate;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: record_whole_set DEFAULT_SOUNDS VOICE_FOLDER TAKES_FOLDER\n";
        return 2;
    }
    QApplication app(argc, argv);
    const fs::path defaults = argv[1], folder = argv[2], takes = argv[3];
    fs::create_directories(takes);

    auto output = std::make_shared<playback::DeviceOutput>();
    RecorderWindow window(defaults, std::make_unique<record::SdlCapture>(),
                          std::make_unique<playback::LivePlayer>(output), std::make_unique<playback::LivePlayer>(output));
    window.show();
    if (!window.openFolder(folder))
        return 1;

    // Message boxes are answered as a user in a hurry would: OK, and "not now"
    // to starting Слогофон; each is told on stderr.
    QTimer boxCloser;
    QObject::connect(&boxCloser, &QTimer::timeout, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            std::cerr << "record_whole_set: box: " << box->text().toStdString() << "\n";
            if (QAbstractButton *no = box->button(QMessageBox::No))
                no->click();
            else
                box->accept();
        }
    });
    boxCloser.start(100);

    QElapsedTimer wholeRun;
    wholeRun.start();
    // The fastest path: the words from the default set, one take for each sound.
    window.findChild<QPushButton *>(QStringLiteral("btnAllDefaults"))->click();

    std::vector<double> latencies;
    double speech = 0;
    int takesSaid = 0;
    int retries = 0;
    std::map<std::string, int> tries;
    while (!window.voiceFolder()->complete()) {
        const std::string code = window.currentCode();
        const record::CodeInfo *info = window.voiceFolder()->find(code);
        if (!info || ++tries[code] > 3) {
            std::cerr << "record_whole_set: cannot record \"" << code << "\"\n";
            return 1;
        }
        if (tries[code] > 1)
            ++retries;
        const fs::path take = takes / (std::to_string(takesSaid + retries) + ".wav");
        if (QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("ru"), QStringLiteral("-s"),
                                                            QStringLiteral("110"), QStringLiteral("-w"),
                                                            QString::fromStdString(take.string()),
                                                            QString::fromStdString(speakable(*info))}) != 0) {
            std::cerr << "record_whole_set: espeak-ng failed for \"" << code << "\"\n";
            return 1;
        }
        press(&window, Qt::Key_Space, QStringLiteral(" "));
        if (!window.listening()) {
            std::cerr << "record_whole_set: Space did not start listening for \"" << code << "\"\n";
            return 1;
        }
        // The user starts speaking a moment after being asked to.
        const auto *status = window.findChild<QLabel *>(QStringLiteral("lblStatus"));
        if (!waitFor([&] { return status->text().startsWith(QStringLiteral("Говорите")); }, 5000)) {
            std::cerr << "record_whole_set: never asked to speak for \"" << code << "\" ("
                      << status->text().toStdString() << ")\n";
            return 1;
        }
        waitFor([] { return false; }, 100);
        QProcess player;
        player.start(QStringLiteral("paplay"), {QString::fromStdString(take.string())});
        if (!waitFor([&] { return window.hasPendingTake(); }, 8000)) {
            std::cerr << "record_whole_set: no take for \"" << code << "\" ("
                      << window.findChild<QLabel *>(QStringLiteral("lblStatus"))->text().toStdString() << "), again\n";
            player.waitForFinished(3000);
            if (window.listening())
                press(&window, Qt::Key_Space, QStringLiteral(" "));
            continue;
        }
        player.waitForFinished(3000);
        latencies.push_back(window.lastTakeLatency());
        speech += spokenSeconds(take);
        ++takesSaid;
        press(&window, Qt::Key_Return);
        if (window.voiceFolder()->recorded(code))
            continue;
        std::cerr << "record_whole_set: Enter did not write \"" << code << "\"\n";
        return 1;
    }
    const double seconds = double(wholeRun.elapsed()) / 1000;
    std::printf("takes %d (and %d said again), speech %.1f s, whole run %.1f s\n", takesSaid, retries, speech, seconds);
    std::printf("end of speech to take shown: median %.0f ms, largest %.0f ms\n", median(latencies),
                latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()));
    return 0;
}
