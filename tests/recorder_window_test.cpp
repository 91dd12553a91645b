// The recorder's window driven by its keys, over a microphone that plays what
// the test gives it and players that write down what they do.

#include "temp_folder.h"
#include "fake_capture.h"
#include "fake_playback.h"
#include "recorder_keys.h"
#include "atomic_file.h"
#include "recorder_window.h"
#include "widget_waits.h"

#include "voice/cut.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <tuple>

namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class RecorderWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = top / "default";
        voiceDir = top / "voice";
        fs::create_directories(defaults);
        // Two codes to say, a word, a pause and a code that sounds as another.
        voice::Take tone{{}, 22050};
        for (int i = 0; i < 6000; ++i)
            tone.samples.push_back(float(0.2 * std::sin(i * 0.05)));
        for (const char *code : {"а", "о", "1", "a"})
            voice::writeRecording(defaults / (std::string(code) + ".wav"), tone);
        voice::writeRecording(defaults / "-.wav", voice::Take{std::vector<float>(3000, 0.0f), 22050});

        auto capture = std::make_unique<FakeCapture>(micPresent);
        auto fakeTimer = std::make_unique<FakeTimer>();
        timer = fakeTimer.get();
        mic = capture.get();
        window = std::make_unique<RecorderWindow>(
            defaults, std::move(capture), std::make_unique<FakePlayer>("mp", log, missing),
            std::make_unique<FakePlayer>("mp1", log, missing), std::move(fakeTimer),
            [this](const fs::path &folder) {
                launchedIn = folder;
                return true;
            });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        window.reset();
    }

    QPushButton *button(const char *name) const
    {
        return window->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    // Closes the next message box, writing down its text.
    void closeBoxesAsTheyOpen()
    {
        QTimer::singleShot(0, window.get(), [this] {
            for (QMessageBox *box : openBoxes()) {
                boxes.push_back(box->text());
                box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->accept();
            }
            if (watchBoxes)
                closeBoxesAsTheyOpen();
        });
    }

    // Space, the sound, and the take shown.
    bool recordTake(double seconds = 0.35)
    {
        mic->speak(seconds, 0.15);
        press(window.get(), Qt::Key_Space, QStringLiteral(" "));
        return waitUntil([&] { return window->hasPendingTake(); }, 5000);
    }

    const TempFolder temp{"recorder-window-test"};
    const fs::path top = temp.path();
    fs::path defaults, voiceDir;
    bool micPresent = true;
    FakeCapture *mic = nullptr;
    FakeTimer *timer = nullptr;
    OperationLog log;
    std::set<std::string> missing;
    std::unique_ptr<RecorderWindow> window;
    std::optional<fs::path> launchedIn;
    std::vector<QString> boxes;
    bool watchBoxes = false;
};

TEST_F(RecorderWindowTest, SpaceRecordsEnterAcceptsAndTheNextCodeComes)
{
    ASSERT_TRUE(window->openFolder(voiceDir));
    EXPECT_TRUE(fs::exists(voiceDir / "sounds" / "-.wav")) << "the pause is written without asking";
    ASSERT_EQ(window->currentCode(), "а");

    ASSERT_TRUE(recordTake());
    EXPECT_FALSE(mic->listening) << "the microphone is let go once the take is heard";
    EXPECT_FALSE(fs::exists(voiceDir / "sounds" / "а.wav")) << "nothing written before Enter";
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.back().find("mp play"), std::string::npos) << "the take is heard at once";

    press(window.get(), Qt::Key_Return);
    ASSERT_TRUE(fs::exists(voiceDir / "sounds" / "а.wav"));
    EXPECT_EQ(bytesOf(voiceDir / "sounds" / "a.wav"), bytesOf(voiceDir / "sounds" / "а.wav"));
    EXPECT_EQ(window->currentCode(), "о");
    // A vowel is sustained and levelled, whatever length and level it was said at.
    const voice::Take written = voice::readTake(voiceDir / "sounds" / "а.wav");
    EXPECT_NEAR(written.seconds(), voice::Rules{}.vowelLength, 0.01);
    EXPECT_NEAR(*window->voiceFolder()->level("а"), -18.0, 1.0);

    press(window.get(), Qt::Key_Up);
    EXPECT_EQ(window->currentCode(), "а");
    press(window.get(), Qt::Key_Down);
    press(window.get(), Qt::Key_Down);
    EXPECT_EQ(window->currentCode(), "1") << "arrows pass over the group titles and the folded pauses";
}

TEST_F(RecorderWindowTest, ReRecordKeepsTheTakeBeforeUntilTheNewOneIsAccepted)
{
    ASSERT_TRUE(window->openFolder(voiceDir));
    ASSERT_TRUE(recordTake());
    press(window.get(), Qt::Key_Return);
    const fs::path file = voiceDir / "sounds" / "а.wav";
    const std::string first = bytesOf(file);
    press(window.get(), Qt::Key_Up);
    ASSERT_EQ(window->currentCode(), "а");

    ASSERT_TRUE(recordTake(0.2));
    EXPECT_EQ(bytesOf(file), first) << "the accepted take stays while the new one is heard";
    press(window.get(), Qt::Key_Return);
    EXPECT_NE(bytesOf(file), first);
}

TEST_F(RecorderWindowTest, NoMicrophoneOrOnlySilenceGivesOneMessageAndWritesNothing)
{
    ASSERT_TRUE(window->openFolder(voiceDir));
    const auto before = std::distance(fs::directory_iterator(voiceDir / "sounds"), fs::directory_iterator());

    micPresent = false;
    closeBoxesAsTheyOpen();
    press(window.get(), Qt::Key_Space, QStringLiteral(" "));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Нет микрофона"))) << boxes[0].toStdString();
    EXPECT_FALSE(window->listening());

    micPresent = true;
    boxes.clear();
    watchBoxes = true;
    closeBoxesAsTheyOpen();
    press(window.get(), Qt::Key_Space, QStringLiteral(" "));
    ASSERT_TRUE(window->listening());
    // Ten seconds of nothing, at once.
    mic->chunk = std::size_t{11} * kMicRate;
    mic->heard.assign(mic->chunk, 0.0f);
    ASSERT_TRUE(waitUntil([&] { return !boxes.empty(); }, 5000));
    watchBoxes = false;
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("ничего не слышит"))) << boxes[0].toStdString();
    EXPECT_FALSE(window->listening());
    EXPECT_FALSE(window->hasPendingTake());
    EXPECT_EQ(std::distance(fs::directory_iterator(voiceDir / "sounds"), fs::directory_iterator()), before);
}

// Two recorders on one folder would clear each other's half-written files:
// the second is told so in one box, and opens nothing.
TEST_F(RecorderWindowTest, SecondRecorderOnTheSameFolderSaysSoAndOpensNothing)
{
    ASSERT_TRUE(window->openFolder(voiceDir));
    const fs::path writing = voiceDir / "sounds" / (std::string(record::kTemporaryPrefix) + "а.wav.Xy12Zw");
    std::ofstream(writing) << "a take being written";
    const auto before = std::distance(fs::directory_iterator(voiceDir / "sounds"), fs::directory_iterator());
    bool present = true;
    OperationLog otherLog;
    std::set<std::string> otherMissing;
    RecorderWindow second(defaults, std::make_unique<FakeCapture>(present),
                          std::make_unique<FakePlayer>("mp", otherLog, otherMissing),
                          std::make_unique<FakePlayer>("mp1", otherLog, otherMissing), std::make_unique<FakeTimer>());
    const BoxCloser closer;
    EXPECT_FALSE(second.openFolder(voiceDir));
    ASSERT_EQ(closer.shown.size(), 1);
    EXPECT_TRUE(closer.shown[0].contains(QStringLiteral("уже открыта в другом окне записи голоса")))
        << closer.shown[0].toStdString();
    EXPECT_EQ(second.voiceFolder(), nullptr);
    EXPECT_TRUE(fs::exists(writing)) << "the first recorder's temporary file was cleared";
    EXPECT_EQ(std::distance(fs::directory_iterator(voiceDir / "sounds"), fs::directory_iterator()), before);
}

TEST_F(RecorderWindowTest, MicrophoneThatStopsSendingEndsListeningWithAMessage)
{
    ASSERT_TRUE(window->openFolder(voiceDir));
    mic->silenceAfter = false; // unplugged: nothing comes any more
    watchBoxes = true;
    closeBoxesAsTheyOpen();
    press(window.get(), Qt::Key_Space, QStringLiteral(" "));
    ASSERT_TRUE(window->listening());
    ASSERT_TRUE(waitUntil([&] { return !boxes.empty(); }, 8000)) << "listening never ends";
    watchBoxes = false;
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Нет микрофона"))) << boxes[0].toStdString();
    EXPECT_FALSE(window->listening());
    EXPECT_FALSE(mic->listening) << "the device is let go";
}

TEST_F(RecorderWindowTest, TriedWordIsSpokenWithTheVoiceAsItStands)
{
    ASSERT_TRUE(window->openFolder(voiceDir));
    auto *field = window->findChild<QLineEdit *>(QStringLiteral("txtTry"));
    field->setFocus();
    field->setText(QStringLiteral("оа"));
    log.lines.clear();
    press(window.get(), Qt::Key_Return);
    ASSERT_TRUE(timer->enabled());
    window->tmrTimer();
    window->tmrTimer();
    EXPECT_FALSE(timer->enabled()) << "the run ends after its last code";
    const std::string sounds = (voiceDir / "sounds").generic_string() + "/";
    EXPECT_EQ(log.lines, (std::vector<std::string>{"0 mp1 open " + sounds + "о.wav", "0 mp1 play",
                                                   "0 mp open " + sounds + "а.wav", "0 mp play"}));
}

TEST_F(RecorderWindowTest, CompleteVoiceOffersToStartSlogofonInItsFolder)
{
    ASSERT_TRUE(window->openFolder(voiceDir));
    button("btnAllDefaults")->click();
    EXPECT_TRUE(fs::exists(voiceDir / "sounds" / "1.wav"));
    ASSERT_TRUE(recordTake());
    press(window.get(), Qt::Key_Return);
    ASSERT_EQ(window->currentCode(), "о");
    ASSERT_TRUE(recordTake());
    // Watched until it has been seen: a box that opens after a first look
    // would otherwise wait for an answer for ever.
    watchBoxes = true;
    closeBoxesAsTheyOpen();
    press(window.get(), Qt::Key_Return);
    watchBoxes = false;
    ASSERT_TRUE(window->voiceFolder()->complete());
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_TRUE(launchedIn.has_value());
    EXPECT_EQ(*launchedIn, voiceDir);
}

TEST_F(RecorderWindowTest, EveryControlHasARussianAccessibleName)
{
    ASSERT_TRUE(window->openFolder(voiceDir));
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisible() || w->parentWidget() != window.get())
            continue;
        const QString name = w->accessibleName();
        const bool cyrillic = std::any_of(name.begin(), name.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
        EXPECT_TRUE(cyrillic) << w->objectName().toStdString() << ": \"" << name.toStdString() << "\"";
    }
}

} // namespace

namespace {

QString status(const RecorderWindow &window)
{
    return window.findChild<QLabel *>(QStringLiteral("lblStatus"))->text();
}

// The numbers of a text, in order.
std::vector<int> numbersIn(const QString &text)
{
    std::vector<int> numbers;
    static const QRegularExpression number(QStringLiteral("\\d+"));
    for (auto it = number.globalMatch(text); it.hasNext();)
        numbers.push_back(it.next().captured().toInt());
    return numbers;
}

// Qt's own words a dialog or a menu shows: captions, labels, headers, items.
QStringList qtWordsOf(QWidget *widget)
{
    QStringList words;
    for (const QAbstractButton *button : widget->findChildren<QAbstractButton *>())
        words.append(button->text());
    for (const QLabel *label : widget->findChildren<QLabel *>())
        words.append(label->text());
    for (const QHeaderView *header : widget->findChildren<QHeaderView *>()) {
        for (int i = 0; header->model() && i < header->model()->columnCount(); ++i)
            words.append(header->model()->headerData(i, Qt::Horizontal).toString());
    }
    for (const QAction *action : widget->findChildren<QAction *>())
        words.append(action->text().section(u'\t', 0, 0));
    for (QString &word : words)
        word.remove(u'&');
    words.removeAll(QString());
    return words;
}

// A word of English: Latin letters and no Cyrillic (a path or a shortcut such
// as "Ctrl+Z" is not among these words).
bool english(const QString &word)
{
    const bool latin = std::any_of(word.begin(), word.end(), [](QChar c) { return c.script() == QChar::Script_Latin; });
    const bool cyrillic = std::any_of(word.begin(), word.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
    return latin && !cyrillic && !word.contains(u'/');
}

} // namespace

// What is left is said in one line that adds up: what only the user can say,
// and what the default set can give; it is told again as soon as it changes.
TEST_F(RecorderWindowTest, WhatIsLeftAddsUpAndIsToldAsItChanges)
{
    ASSERT_TRUE(window->openFolder(voiceDir));
    // а and о to say, 1 to say or take; "a" and the pause are written alone.
    EXPECT_EQ(numbersIn(status(*window)), (std::vector<int>{3, 2, 1})) << status(*window).toStdString();

    button("btnAllDefaults")->click();
    EXPECT_TRUE(status(*window).contains(QStringLiteral("Из стандартного набора взято: 1.")))
        << status(*window).toStdString();
    EXPECT_EQ(numbersIn(status(*window)), (std::vector<int>{1, 2})) << "taken, then left to say";

    ASSERT_TRUE(recordTake());
    EXPECT_TRUE(status(*window).contains(QStringLiteral("Дубль готов")));
    press(window.get(), Qt::Key_Return);
    EXPECT_FALSE(status(*window).contains(QStringLiteral("Дубль готов"))) << "the take's status outlived Enter";
    EXPECT_EQ(numbersIn(status(*window)), (std::vector<int>{1})) << status(*window).toStdString();
}

// A level reads as numbers do where the user is: "-18,0 дБ" in Russian.
TEST_F(RecorderWindowTest, LevelsFollowTheLocalesDecimalSeparator)
{
    const QLocale was;
    for (const auto &[language, separator, other] :
         {std::tuple{QLocale::Russian, u',', u'.'}, std::tuple{QLocale::English, u'.', u','}}) {
        QLocale::setDefault(QLocale(language));
        ASSERT_TRUE(window->openFolder(voiceDir));
        button("btnAllDefaults")->click(); // "1" now has a level
        const auto items = window->findChild<QTreeWidget *>(QStringLiteral("lstCodes"))
                               ->findItems(QStringLiteral("1"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1);
        const QString level = items[0]->text(3);
        EXPECT_TRUE(level.contains(separator) && !level.contains(other) && level.endsWith(QStringLiteral(" дБ")))
            << level.toStdString();
    }
    QLocale::setDefault(was);
}

// Qt's own words are Russian, as the recorder's: the folder dialog and the
// field's context menu.
TEST_F(RecorderWindowTest, FolderDialogAndFieldsMenuSpeakRussian)
{
    QStringList dialogWords;
    QTimer::singleShot(200, window.get(), [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                dialogWords = qtWordsOf(dialog);
                dialog->reject();
            }
        }
    });
    button("btnOpen")->click();
    ASSERT_FALSE(dialogWords.isEmpty()) << "no folder dialog was shown";
    const std::unique_ptr<QMenu> menu(window->findChild<QLineEdit *>(QStringLiteral("txtTry"))->createStandardContextMenu());
    const QStringList menuWords = qtWordsOf(menu.get());
    ASSERT_FALSE(menuWords.isEmpty());
    for (const QStringList &words : {dialogWords, menuWords}) {
        for (const QString &word : words)
            EXPECT_FALSE(english(word)) << "English: \"" << word.toStdString() << "\" among " << words.join(u'|').toStdString();
    }
}

// «Говорите» is shown once the microphone sends and the room has been heard:
// a stream just opened may send nothing for a while, and a voice that came
// first would be learnt as the room's level and never heard.
TEST_F(RecorderWindowTest, SpeakNowWaitsUntilTheMicrophoneSendsAndTheRoomIsHeard)
{
    ASSERT_TRUE(window->openFolder(voiceDir));
    mic->silenceAfter = false; // the stream sends nothing yet
    press(window.get(), Qt::Key_Space, QStringLiteral(" "));
    ASSERT_TRUE(window->listening());
    QTest::qWait(300);
    EXPECT_FALSE(status(*window).startsWith(QStringLiteral("Говорите"))) << "asked to speak to a silent stream";

    mic->silenceAfter = true; // now it sends the quiet room
    ASSERT_TRUE(waitUntil([&] { return status(*window).startsWith(QStringLiteral("Говорите")); }, 2000));
    // The user speaks the moment asked.
    mic->speak(0.35, 0.15, 0.0);
    EXPECT_TRUE(waitUntil([&] { return window->hasPendingTake(); }, 5000)) << status(*window).toStdString();
}
