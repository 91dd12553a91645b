// Hostile and huge input, many failures at once, and a sound output that is
// not there: the window and the players must lose nothing, report clearly,
// and keep working. Times and memory are measured by bench/stress, not here.

#include "convert/sound_string.h"
#include "convert/utf8.h"
#include "window_fixture.h"
#include "hostile_lines.h"
#include "frmMain.h"
#include "widget_waits.h"
#include "playback/playback_error.h"
#include "playback/scheduler.h"
#include "messages/player_texts.h"
#include "playback/live_player.h"
#include "playback/device/device_output.h"
#include "russian_texts.h"
#include "temp_folder.h"
#include "wav_fixture.h"
#include "window_timer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A 16-bit mono tone of `seconds`, as a WAV file.
std::string toneWav(double seconds, int rate = 22050)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        samples[i] = static_cast<std::int16_t>(std::lround(8000 * std::sin(2 * M_PI * 440 * t)));
    }
    return wav_fixture::pcm16Wav(samples, rate, 1);
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// ---------------------------------------------------------------------------
// The window with logging players.

class HostileInput : public ::testing::Test, public WindowFixture {
protected:
    void SetUp() override { makeWindow(std::make_unique<FakeTimer>()); }

    const std::u32string &soundString() const { return child<SoundStringField>("txtText")->soundString(); }
};

struct HostileCase {
    const char *name;
    QString text;
    std::u32string sounds; // what is heard, worked out by hand
};

void PrintTo(const HostileCase &c, std::ostream *out) { *out << c.name; }

QString withLoneSurrogates()
{
    QString text;
    text += QChar(0xD800);       // a high surrogate with nothing after it
    text += QStringLiteral("а");
    text += QChar(0xDC00);       // a low one with nothing before it
    return text;
}

std::vector<HostileCase> hostileCases()
{
    std::vector<HostileCase> cases;
    for (const HostileLine &line : hostileLines())
        cases.push_back({line.name, QString::fromStdString(line.utf8), line.sounds});
    // Qt reads a lone surrogate as U+FFFD: the code is heard as that, not lost.
    cases.push_back({"LoneSurrogates", withLoneSurrogates(), U"\uFFFDа\uFFFD"});
    return cases;
}

class HostileLines : public HostileInput, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileLines, AreHeardWholeAndNamedAsValidFiles)
{
    const HostileCase &c = GetParam();
    field("txtWords")->setText(c.text);
    button("btnSpeak")->click();
    ASSERT_EQ(soundString(), c.sounds);
    EXPECT_EQ(field("txtWords")->text(), c.text) << "the input is left as typed";

    const std::vector<std::string> opened = playToTheEnd(c.sounds.size() + 1);
    ASSERT_EQ(opened.size(), c.sounds.size());
    for (std::size_t i = 0; i < opened.size(); ++i) {
        EXPECT_EQ(opened[i], playback::soundFileOf(convert::encodeUtf8(c.sounds.substr(i, 1))).shownPath()) << i;
        std::optional<convert::Utf8Error> error;
        convert::decodeUtf8(opened[i], &error);
        EXPECT_FALSE(error) << "file name " << i << " is not UTF-8";
    }
    EXPECT_FALSE(window->timer().enabled()) << "the run ends after its last code";
    QApplication::processEvents();
    EXPECT_TRUE(openBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, HostileLines, ::testing::ValuesIn(hostileCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// A megabyte of prose: the conversion is not cut, and the sound string that
// plays is the one written into the field.
TEST_F(HostileInput, MegabyteOfTextLosesNothing)
{
    const std::string utf8 = megabyteOfProse();
    const QString text = QString::fromStdString(utf8);
    const std::u32string expected = megabyteOfProseSounds();

    field("txtWords")->setText(text);
    button("btnSpeak")->click();
    EXPECT_EQ(field("txtWords")->text(), text);
    ASSERT_EQ(soundString(), expected);

    // Every tick reads the whole string back; a few hundred show that each
    // position plays its own code on the right player.
    constexpr std::size_t kTicks = 300;
    const std::vector<std::string> opened = playToTheEnd(kTicks);
    ASSERT_EQ(opened.size(), kTicks);
    for (std::size_t i = 0; i < kTicks; ++i)
        ASSERT_EQ(opened[i], playback::soundFileOf(convert::encodeUtf8(expected.substr(i, 1))).shownPath()) << i;
    EXPECT_TRUE(window->timer().enabled());
    const std::string next = playback::soundFileOf(convert::encodeUtf8(expected.substr(kTicks, 1))).shownPath();
    EXPECT_EQ(playToTheEnd(1), std::vector<std::string>{next}) << "the run stands at its next code";

    // The user who goes into the field finds the whole string there.
    field("txtText")->setFocus();
    QTest::keyClick(field("txtText"), Qt::Key_End);
    EXPECT_EQ(field("txtText")->text().toStdU32String(), expected);
}

// A long text plays through to its very last code.
TEST_F(HostileInput, LongRunPlaysEveryCodeToTheEnd)
{
    std::u32string text;
    std::u32string expected;
    while (text.size() < 10000) {
        text += U"ежи, ёлки; пьют чай. ";
        expected += U"ежи-йолки-pйут-чай-";
    }
    field("txtWords")->setText(QString::fromStdU32String(text));
    button("btnSpeak")->click();

    const std::vector<std::string> opened = playToTheEnd(expected.size() + 10);
    ASSERT_EQ(opened.size(), expected.size());
    for (std::size_t i = 0; i < opened.size(); ++i)
        ASSERT_EQ(opened[i], playback::soundFileOf(convert::encodeUtf8(expected.substr(i, 1))).shownPath()) << i;
    EXPECT_FALSE(window->timer().enabled());
}

// ---------------------------------------------------------------------------
// Many failures at once: the timer fires every millisecond, so that 500
// codes without recordings stack 500 boxes, each opened in the event loop of
// the one before it, as a run of 150 s would.

// Each box on top of the last and a step from it, so that a stack shows as one.
class ShownBoxes : public QObject {
public:
    std::vector<QPointer<QMessageBox>> boxes; // in the order they came up

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                boxes.emplace_back(box);
        }
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(HostileInput, StackedErrorBoxesEachStandAStepFromTheOneBelow)
{
    constexpr int kCodes = 4;
    TForm1 *target = nullptr;
    makeWindow(std::make_unique<WindowTimer>(1ms, [&target] { target->tmrTimer(); }));
    target = window.get();
    missing = {"sounds/а.wav", "sounds/б.wav"};
    field("txtWords")->setText(QStringLiteral("абаб"));
    ShownBoxes shown;
    qApp->installEventFilter(&shown);
    // The boxes run their loops one inside the other: they are looked at,
    // and closed, from a timer.
    bool allStood = false;
    bool latestOnTop = false;
    std::vector<QPoint> places;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const auto boxes = openBoxes();
        if (allStood || boxes.size() < kCodes)
            return;
        allStood = true;
        latestOnTop = QApplication::activeModalWidget() == shown.boxes.back().data();
        for (const QPointer<QMessageBox> &box : shown.boxes)
            places.push_back(box ? box->pos() : QPoint(-1, -1));
        for (QMessageBox *box : boxes)
            box->accept();
    });
    watcher.start();
    button("btnSpeak")->click();
    ASSERT_TRUE(waitUntil([&] { return allStood && openBoxes().empty() && !window->timer().enabled(); }, 10000))
        << "boxes standing: " << openBoxes().size();
    watcher.stop();
    qApp->removeEventFilter(&shown);
    ASSERT_EQ(places.size(), static_cast<std::size_t>(kCodes)) << "every box stays";
    // A step down and to the right, or from the screen's corner again where
    // the step would leave the screen.
    const QPoint corner = QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(24, 24);
    for (std::size_t k = 1; k < places.size(); ++k)
        EXPECT_TRUE(places[k] - places[k - 1] == QPoint(24, 24) || (places[k] == corner && places[k - 1] != corner))
            << "box " << k + 1 << " at " << places[k].x() << "," << places[k].y() << ", the one below at "
            << places[k - 1].x() << "," << places[k - 1].y();
    EXPECT_EQ(places[1] - places[0], QPoint(24, 24));
    EXPECT_TRUE(latestOnTop) << "the latest is on top";
}

TEST_F(HostileInput, FiveHundredErrorBoxesStackAndCloseBackToAWorkingWindow)
{
    constexpr int kCodes = 500;
    TForm1 *target = nullptr;
    makeWindow(std::make_unique<WindowTimer>(1ms, [&target] { target->tmrTimer(); }));
    target = window.get();
    missing = {"sounds/а.wav", "sounds/б.wav"};
    QString text;
    for (int i = 0; i < kCodes / 2; ++i)
        text += QStringLiteral("аб");
    field("txtWords")->setText(text);

    int mostBoxes = 0;
    bool answeredWhileStacked = false;
    bool closing = false;
    QString topText;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const auto boxes = openBoxes();
        mostBoxes = std::max(mostBoxes, static_cast<int>(boxes.size()));
        if (closing || boxes.size() < static_cast<qsizetype>(kCodes))
            return;
        // All stand: the event loop still serves the screen and the timers.
        QTimer::singleShot(0, [&] { answeredWhileStacked = true; });
        QWidget *top = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(top))
            topText = box->text();
        closing = true;
        for (QMessageBox *box : boxes)
            box->accept();
    });
    watcher.start();
    button("btnSpeak")->click();
    ASSERT_TRUE(waitUntil([&] { return closing && openBoxes().empty() && !window->timer().enabled(); }, 60000))
        << "boxes standing: " << openBoxes().size() << ", most: " << mostBoxes;
    watcher.stop();
    QApplication::processEvents();

    EXPECT_EQ(mostBoxes, kCodes);
    EXPECT_TRUE(answeredWhileStacked);
    // In Russian, naming the folder in full.
    EXPECT_THAT(topText.toStdString(), HasSubstr(std::filesystem::absolute("sounds").string()));
    EXPECT_EQ(log.lines.size(), static_cast<std::size_t>(kCodes)) << "every code was tried once";
    EXPECT_TRUE(openBoxes().empty());

    // Back to a working window: the next run plays.
    missing.clear();
    log.lines.clear();
    field("txtWords")->setText(QStringLiteral("ма"));
    button("btnSpeak")->click();
    ASSERT_TRUE(waitUntil([&] { return !window->timer().enabled(); }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"0 mp1 open sounds/м.wav", "0 mp1 play", "0 mp open sounds/а.wav",
                                                    "0 mp play"}));
    EXPECT_TRUE(openBoxes().empty());
}

// ---------------------------------------------------------------------------
// The real players.

class RealPlayers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0); }
    void TearDown() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    WorkingFolder folder;
};

// No sound output at all: each tick's box says so, the window stays usable,
// and once an output is there again the next run plays.
TEST_F(RealPlayers, NoSoundDeviceGivesABoxPerCodeUntilOneAppears)
{
    for (const char *code : {"а", "б", "в"})
        writeFile(folder.sounds() / (std::string(code) + ".wav"), toneWav(0.2));
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "no_such_driver", 1), 0);

    auto device = std::make_shared<playback::DeviceOutput>();
    auto mp = std::make_unique<playback::LivePlayer>(device);
    auto mp1 = std::make_unique<playback::LivePlayer>(device);
    const playback::LivePlayer *players[] = {mp.get(), mp1.get()};
    TForm1 window(std::move(mp), std::move(mp1), std::make_unique<FakeTimer>());
    window.show();
    auto *words = window.findChild<QLineEdit *>(QStringLiteral("txtWords"));
    words->setText(QStringLiteral("абв"));
    window.findChild<QPushButton *>(QStringLiteral("btnSpeak"))->click();

    BoxCloser boxes;
    for (int i = 0; i < 3; ++i)
        window.tmrTimer();
    ASSERT_TRUE(waitUntil([&] { return boxes.shown.size() == 3 && openBoxes().empty(); }, 10000)) << boxes.shown.size();
    // The way tried, and why it failed, in Russian too.
    for (const QString &text : boxes.shown)
        EXPECT_EQ(text.toStdString(),
                  "Нет устройства вывода звука: no_such_driver: этот способ недоступен звуковой библиотеке.");
    EXPECT_FALSE(window.timer().enabled());
    EXPECT_FALSE(device->isOpen());

    // The window still answers.
    window.findChild<QPushButton *>(QStringLiteral("btnClear"))->click();
    EXPECT_TRUE(words->text().isEmpty());

    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    boxes.shown.clear();
    words->setText(QStringLiteral("аб"));
    window.findChild<QPushButton *>(QStringLiteral("btnSpeak"))->click();
    window.tmrTimer();
    EXPECT_TRUE(device->isOpen());
    EXPECT_TRUE(players[1]->sounding()) << "the first code sounds on the odd player";
    window.tmrTimer();
    EXPECT_TRUE(players[0]->sounding());
    QTest::qWait(50);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.join(u'|').toStdString();
}

// A recording far longer than a tick plays on until its player is needed
// again, and is cut there.
TEST_F(RealPlayers, MinuteLongRecordingIsCutWhenItsPlayerIsReused)
{
    writeFile(folder.sounds() / "а.wav", toneWav(60.0, 44100));
    writeFile(folder.sounds() / "б.wav", toneWav(0.1));
    writeFile(folder.sounds() / "в.wav", toneWav(0.1));
    auto device = std::make_shared<playback::DeviceOutput>();
    playback::LivePlayer mp(device);
    playback::LivePlayer mp1(device);
    FakeTimer tmr;
    const std::u32string codes = U"абв";
    playback::Scheduler run(mp, mp1, tmr, codes);

    run.start();
    run.tick(); // "а" on mp1, a minute long
    ASSERT_TRUE(mp1.sounding());
    QTest::qWait(300);
    run.tick(); // "б" on mp, while "а" rings on
    EXPECT_TRUE(mp1.sounding());
    QTest::qWait(300);
    run.tick(); // mp1 again: the minute is cut for the short "в"
    EXPECT_FALSE(tmr.enabled());
    // Once "в" and "б" are over, nothing sounds: the minute did not ring on.
    EXPECT_TRUE(waitUntil([&] { return !device->sounding(); }, 2000));
}

} // namespace
