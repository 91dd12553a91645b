/*
 * Drives the window through its widgets and checks what it shows, which boxes it opens and what
 * the logging players are told. For most tests SetUp makes a window over those players with a fake
 * timer, so that a run moves on when the test calls tmrTimer(). A run goes from the text in
 * txtWords, through a click on btnSpeak, to the sound string in txtText and an enabled timer; each
 * tick then opens one code's recording, on mp1 first and then on mp and mp1 in turn. A box that
 * holds up the click that opened it has to be answered from a timer set before that click.
 */
#include "decomposed_texts.h"
#include "window_fixture.h"
#include "playback/installed/installed_data.h"

#include <QAccessible>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Hands the key straight to `target` and returns once it has been handled, so the effects can be
// checked on the next line. The release goes to the same widget even when the press has moved the
// focus, as Tab does, so `target` must outlive its own press.
void pressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    // sendEvent handles the event before it returns and leaves it with the caller, so an event on
    // the stack will do.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// GoogleTest makes a new object for each test, so the log, the missing recordings and the window
// start afresh. Within one test a second makeWindow() replaces the window but leaves the log as it
// stands.
class WindowTest : public ::testing::Test, public WindowFixture {
protected:
    void SetUp() override { makeWindow(std::make_unique<FakeTimer>()); }

    // Hides the fixture's function of the same name, so that a test making its own window also
    // gets it activated.
    void makeWindow(std::unique_ptr<playback::Timer> timer, Players players = Players::logging)
    {
        WindowFixture::makeWindow(std::move(timer), players);
        window->activateWindow();
        // The application has no focus widget until a window is active, and the tests of focus and
        // keys start from one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

// One row of the layout: the object name, the place as x, y, width and height within the parent,
// and the caption with the & that marks its accelerator.
struct Placed {
    const char *name;
    QRect geometry;
    const char *caption;
};

// Controls are looked up as plain widgets and then told apart by cast. Whatever is neither a label
// nor a push button is taken for a line edit, so a new row must name one of these three kinds.
TEST_F(WindowTest, ControlsStandWhereTheLayoutPutsThem)
{
    const Placed layout[] = {
        {"txtWords", {8, 24, 489, 21}, ""},
        {"btnSpeak", {8, 56, 105, 25}, "&Сказать"},
        {"btnStop", {120, 56, 113, 25}, "С&топ"},
        {"btnClear", {240, 56, 89, 25}, "&Очистить"},
        {"btnExit", {336, 56, 163, 25}, "&Выход"},
        {"txtText", {8, 88, 377, 21}, ""},
    };
    for (const Placed &placed : layout) {
        QWidget *control = child<QWidget>(placed.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), placed.geometry) << placed.name;
        QString caption;
        if (auto *label = qobject_cast<QLabel *>(control))
            caption = label->text();
        else if (auto *push = qobject_cast<QPushButton *>(control))
            caption = push->text();
        else
            caption = qobject_cast<QLineEdit *>(control)->text();
        EXPECT_EQ(caption, QString::fromUtf8(placed.caption)) << placed.name;
    }
}

// Unlike the other controls, the label is given lower bounds, since its text may be wider in
// another font: an advance of 90 asks for a width of 90, one of 60 still for 73. QRect::bottom()
// is top + height - 1, so from y 8 the label may be 17 high before it passes the field's top at
// 24.
TEST_F(WindowTest, LabelShowsAllOfItsText)
{
    auto *label = child<QLabel>("Label1");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Введите текст"));
    EXPECT_EQ(label->pos(), QPoint(8, 8));
    EXPECT_GE(label->width(), std::max(73, label->fontMetrics().horizontalAdvance(label->text())));
    EXPECT_GE(label->height(), 13);
    EXPECT_LE(label->geometry().bottom(), field("txtWords")->geometry().top());
}

// Equal minimum and maximum sizes are what make the window fixed. Its height, 88, is also the y at
// which the layout puts txtText.
TEST_F(WindowTest, WindowIsFixedWithACloseBoxOnly)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Слогофон"));
    EXPECT_EQ(window->size(), QSize(506, 88));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window->timer().enabled()) << "no run before Сказать";
    EXPECT_EQ(focus(), field("txtWords"));
}

// A QLineEdit holds 32767 characters unless told otherwise and setText cuts off the rest, so
// 100000 letters show that the limit has been raised. The sound string folds the repeated letter
// into one.
TEST_F(WindowTest, FieldsTakeTextOfAnyLength)
{
    const QString longText(100'000, u'а');
    field("txtWords")->setText(longText);
    EXPECT_EQ(field("txtWords")->text().size(), longText.size());
    button("btnSpeak")->click();
    EXPECT_EQ(field("txtText")->text(), QStringLiteral("а"));
}

// The names are compared without the & of the captions: btnStop is drawn from "С&топ" but has to
// be read out as "Стоп".
TEST_F(WindowTest, ControlsAreNamedForScreenReaders)
{
    EXPECT_EQ(field("txtWords")->accessibleName(), QStringLiteral("Текст"));
    EXPECT_EQ(field("txtText")->accessibleName(), QStringLiteral("Звуковая строка"));
    EXPECT_EQ(button("btnSpeak")->accessibleName(), QStringLiteral("Сказать"));
    EXPECT_EQ(button("btnStop")->accessibleName(), QStringLiteral("Стоп"));
}

// Qt's own words, as in the fields' context menu, are Russian as the window's.
TEST_F(WindowTest, FieldsMenuSpeaksRussian)
{
    for (const char *name : {"txtWords", "txtText"}) {
        // The caller owns the menu that createStandardContextMenu() returns.
        const std::unique_ptr<QMenu> menu(field(name)->createStandardContextMenu());
        QStringList entries;
        for (const QAction *action : menu->actions()) {
            // An entry's text may carry an accelerator mark and, after a tab, its shortcut:
            // "&Вырезать\tCtrl+X" is noted as "Вырезать".
            if (!action->isSeparator())
                entries.append(action->text().section(u'\t', 0, 0).remove(u'&'));
        }
        for (const char *entry : {"Отменить действие", "Вырезать", "Вставить", "Выделить всё"})
            EXPECT_TRUE(entries.contains(QString::fromUtf8(entry))) << name << ": " << entries.join(u'|').toStdString();
    }
}

TEST_F(WindowTest, ScreenReadersSeeAWindowWithItsTitle)
{
    QAccessibleInterface *window_ = QAccessible::queryAccessibleInterface(window.get());
    ASSERT_NE(window_, nullptr);
    EXPECT_EQ(window_->role(), QAccessible::Window);
    EXPECT_EQ(window_->text(QAccessible::Name), QStringLiteral("Слогофон"));
}

// The list ends with the field it begins with, so the last step forward checks that Tab wraps
// round. The way back starts where the way forward ended: its first step goes from txtWords to
// btnStop.
TEST_F(WindowTest, TabRunsThroughTheControlsInOrderBothWays)
{
    const char *order[] = {"txtWords", "txtText", "btnSpeak", "btnExit", "btnClear", "btnStop", "txtWords"};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // The key goes to whatever holds the focus now, so each step builds on the one before.
        pressKey(focus(), Qt::Key_Tab);
        EXPECT_EQ(focus()->objectName(), QString::fromLatin1(order[i]));
    }
    for (std::size_t i = std::size(order) - 1; i > 0; --i) {
        pressKey(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focus()->objectName(), QString::fromLatin1(order[i - 1]));
    }
}

// One key press and what it should do. Qt names a letter's key by its capital, so the key of т is
// 0x0422 whichever case `text` has; `text` is what the key would type.
struct KeyCase {
    const char *name;
    const char *focusOn;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char *text;
    const char *pressed; // nullptr: no button
};

class WindowKeys : public WindowTest, public ::testing::WithParamInterface<KeyCase> {};

// Puts the focus on one control, sends it one key and counts the clicks of the four buttons. The
// words field is filled first, because a click on btnSpeak with no text would open a box and wait
// there.
TEST_P(WindowKeys, PressWhatTheKeyboardRulesSay)
{
    const KeyCase &c = GetParam();
    field("txtWords")->setText(QStringLiteral("мир"));
    QWidget *start = child<QWidget>(c.focusOn);
    start->setFocus();
    ASSERT_EQ(focus(), start);

    // Every button is watched, not just the expected one, so that a wrong button or a double press
    // fails as well.
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
    for (const char *name : {"btnSpeak", "btnStop", "btnClear", "btnExit"})
        spies[QString::fromLatin1(name)] = std::make_unique<QSignalSpy>(button(name), &QPushButton::clicked);

    pressKey(start, c.key, c.modifiers, QString::fromUtf8(c.text));

    // One click is expected of the button named in the case and none of the others; with nullptr
    // none is expected at all. AltAcceleratorInAField, for one, wants 1 from btnStop and 0 from
    // the other three.
    for (const auto &[name, spy] : spies)
        EXPECT_EQ(spy->count(), c.pressed && name == QString::fromLatin1(c.pressed) ? 1 : 0) << name.toStdString();
    EXPECT_EQ(focus(), start) << "the focus stays where it was";
}

// The rules the rows cover: plain Enter presses the focused button, or btnSpeak from a field, and
// plain Esc presses btnExit. An accelerator letter works with Alt anywhere but alone only on a
// button, since in a field it is text. On a Latin layout the key in the same place counts: N is
// where т is, D where в is.
const KeyCase keyCases[] = {
    {"EnterInWordsSpeaks", "txtWords", Qt::Key_Return, Qt::NoModifier, "\r", "btnSpeak"},
    {"KeypadEnterInSoundsSpeaks", "txtText", Qt::Key_Enter, Qt::KeypadModifier, "\r", "btnSpeak"},
    {"EnterOnAButtonPressesIt", "btnClear", Qt::Key_Return, Qt::NoModifier, "\r", "btnClear"},
    {"ShiftEnterPressesNothing", "txtWords", Qt::Key_Return, Qt::ShiftModifier, "\r", nullptr},
    {"CtrlEnterPressesNothing", "btnStop", Qt::Key_Return, Qt::ControlModifier, "\r", nullptr},
    {"AltEnterPressesNothing", "txtWords", Qt::Key_Return, Qt::AltModifier, "\r", nullptr},
    {"EscExits", "txtWords", Qt::Key_Escape, Qt::NoModifier, "\x1b", "btnExit"},
    {"EscOnAButtonExits", "btnSpeak", Qt::Key_Escape, Qt::NoModifier, "\x1b", "btnExit"},
    {"ShiftEscDoesNothing", "txtWords", Qt::Key_Escape, Qt::ShiftModifier, "\x1b", nullptr},
    {"AltAcceleratorInAField", "txtWords", 0x0422, Qt::AltModifier, "т", "btnStop"},
    {"AltAcceleratorLowerCase", "txtText", 0x0441, Qt::AltModifier, "с", "btnSpeak"},
    {"AltShiftAccelerator", "txtWords", 0x0412, Qt::AltModifier | Qt::ShiftModifier, "В", "btnExit"},
    {"AltAcceleratorOnAButton", "btnSpeak", 0x041E, Qt::AltModifier, "о", "btnClear"},
    {"AcceleratorAloneOnAButton", "btnClear", 0x0422, Qt::NoModifier, "т", "btnStop"},
    {"AcceleratorAloneInAFieldIsTyped", "txtWords", 0x0422, Qt::NoModifier, "т", nullptr},
    {"CtrlAcceleratorPressesNothing", "btnClear", 0x0422, Qt::ControlModifier, "", nullptr},
    {"LatinLayoutAltN", "txtWords", Qt::Key_N, Qt::AltModifier, "n", "btnStop"},
    {"LatinLayoutAloneOnAButton", "btnStop", Qt::Key_D, Qt::NoModifier, "d", "btnExit"},
    {"OtherLetterOnAButton", "btnClear", 0x0424, Qt::NoModifier, "ф", nullptr},
};

// The case's name becomes the end of the test's name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Keyboard, WindowKeys, ::testing::ValuesIn(keyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The table of keys shows that this letter presses no button; here it must also arrive in the
// field and not be swallowed.
TEST_F(WindowTest, AcceleratorAloneInAFieldIsTypedIntoIt)
{
    field("txtWords")->clear();
    pressKey(field("txtWords"), 0x0422, Qt::NoModifier, QStringLiteral("т"));
    EXPECT_EQ(field("txtWords")->text(), QStringLiteral("т"));
}

// The default mark follows the focus from button to button and returns to btnSpeak when a field
// takes the focus, which matches what Enter does in each place.
TEST_F(WindowTest, TheButtonEnterWouldPressIsDrawnAsDefault)
{
    EXPECT_TRUE(button("btnSpeak")->isDefault());
    button("btnClear")->setFocus();
    EXPECT_TRUE(button("btnClear")->isDefault());
    EXPECT_FALSE(button("btnSpeak")->isDefault());
    field("txtText")->setFocus();
    EXPECT_TRUE(button("btnSpeak")->isDefault());
    EXPECT_FALSE(button("btnClear")->isDefault());
}

// The sound string mixes alphabets: in "nаnа" the n is Latin, for the soft sound, and the а is
// Cyrillic, so the two must not be retyped by eye. Log lines give the time, the player and the
// operation; the time stays 0 because the test does not move the log's clock.
TEST_F(WindowTest, SpeakWritesTheSoundStringAndStartsARun)
{
    field("txtWords")->setText(QStringLiteral("няня"));
    button("btnSpeak")->click();
    EXPECT_EQ(field("txtText")->text(), QStringLiteral("nаnа"));
    EXPECT_TRUE(window->timer().enabled());
    EXPECT_TRUE(log.lines.empty()) << "nothing plays before the first tick";

    window->tmrTimer();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"0 mp1 open sounds/n.wav", "0 mp1 play"}));
}

// е with U+0308 is ё and и with U+0306 is й, so the text reads "ёж йод" and its space becomes a
// pause, "-". QString compares code units, so the last check would fail if the composed letters
// were written back into the field.
TEST_F(WindowTest, DecomposedLettersSoundAsTheLetterAndStayAsTyped)
{
    const QString typed = QStringLiteral("е\u0308ж и\u0306од");
    field("txtWords")->setText(typed);
    button("btnSpeak")->click();
    EXPECT_EQ(field("txtText")->text(), QStringLiteral("йож-йод"));
    EXPECT_EQ(field("txtWords")->text(), typed);
}

class WindowDecomposed : public WindowTest, public ::testing::WithParamInterface<DecomposedText> {};

// The same two promises for each text of the shared list: the sounds are those of the composed
// letters, and the input keeps the form it was typed in.
TEST_P(WindowDecomposed, IsHeardAsTheComposedLetters)
{
    const QString typed = QString::fromStdString(GetParam().utf8);
    field("txtWords")->setText(typed);
    button("btnSpeak")->click();
    EXPECT_EQ(field("txtText")->text().toStdString(), GetParam().sounds);
    EXPECT_EQ(field("txtWords")->text(), typed);
}

INSTANTIATE_TEST_SUITE_P(Texts, WindowDecomposed, ::testing::ValuesIn(decomposedTexts()),
                         [](const auto &info) { return std::string(info.param.name); });

// Over either players, the same words: the box of a recording that cannot be
// opened is Russian, as the window is, with the folder in full and the
// alphabet of the code; and the run goes on to its end.
class WindowOverPlayers : public WindowTest, public ::testing::WithParamInterface<Players> {};

TEST_P(WindowOverPlayers, MissingRecordingIsToldInRussianAndTheRunGoesOn)
{
    // Replaces the window that SetUp made over the logging players.
    makeWindow(std::make_unique<FakeTimer>(), GetParam());
    // Must be set before speak(), which writes a tone for each code not listed here when the
    // players are the real ones.
    missing = {"sounds/б.wav", "sounds/в.wav"};
    speak(QStringLiteral("абв"));
    // Ten ticks are more than three codes need; the ticking stops when the run turns its timer
    // off.
    const QStringList shown = tickAndReadBoxes(10);
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("sounds"));
    QStringList expected;
    // Both arguments go into one arg() call, which fills the places in a single pass, so a percent
    // sign in the folder's path cannot be taken for a place.
    for (const QString &code : {QStringLiteral("б"), QStringLiteral("в")})
        expected.append(QStringLiteral("Не удаётся открыть запись «%1.wav» («%1» — русская буква) в папке «%2»: "
                                       "нет такого файла или папки.")
                            .arg(code, folder));
    // The failing last code ends the run: no tick after it, no box for what lies past the end.
    EXPECT_EQ(shown.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    EXPECT_FALSE(window->timer().enabled());
    // The real players write no log, so the order of opening can be checked over the logging ones
    // alone.
    if (GetParam() == Players::logging) {
        EXPECT_EQ(opened(),
                  (std::vector<std::string>{"sounds/а.wav", "sounds/б.wav failed", "sounds/в.wav failed"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Players, WindowOverPlayers, ::testing::Values(Players::logging, Players::real),
                         [](const auto &info) { return nameOf(info.param); });

// One tick has played the first of four codes when the input is cleared. playToTheEnd() counts
// from the log's present end, so it returns the other three; they come from the sound string,
// which Очистить leaves alone.
TEST_F(WindowTest, ClearEmptiesTheInputAndLeavesTheRunPlaying)
{
    field("txtWords")->setText(QStringLiteral("мама"));
    button("btnSpeak")->click();
    window->tmrTimer();
    button("btnClear")->click();
    EXPECT_EQ(field("txtWords")->text(), QString());
    EXPECT_EQ(field("txtText")->text(), QStringLiteral("мама"));
    EXPECT_TRUE(window->timer().enabled());
    EXPECT_EQ(playToTheEnd(10), (std::vector<std::string>{"sounds/а.wav", "sounds/м.wav", "sounds/а.wav"}))
        << "the run goes on from its second code";
}

// Очистить sets the field's text, as a program would: typed or pasted, the
// text leaves nothing behind in the field's undo history, which keeps a
// step for each letter and would hold ten times a long text's size.
TEST_F(WindowTest, ClearLeavesNoHistoryOfTheTextBehind)
{
    QLineEdit *words = field("txtWords");
    // insert() goes through the undo history as typing does, whereas setText() would clear it; the
    // next line makes sure there is something to lose.
    words->insert(QStringLiteral("мама мыла раму"));
    ASSERT_TRUE(words->isUndoAvailable());
    button("btnClear")->click();
    EXPECT_EQ(words->text(), QString());
    EXPECT_FALSE(words->isUndoAvailable());
    words->undo();
    EXPECT_EQ(words->text(), QString());
}

// Each blink would repaint the whole text and hold the ticks back.
TEST_F(WindowTest, CursorStaysStillWhileTheInputIsVeryLong)
{
    // The blink time belongs to the whole application, so the window has to give back the value it
    // found.
    QStyleHints *hints = QGuiApplication::styleHints();
    const int platformBlink = hints->cursorFlashTime();
    // With a platform that does not blink, 0 before and 0 after would prove nothing.
    ASSERT_GT(platformBlink, 0);
    // Exactly the limit's length: the cursor already stands still at kSteadyFrom letters, not from
    // one more.
    field("txtWords")->setText(QString(CursorBlink::kSteadyFrom, u'а'));
    EXPECT_EQ(hints->cursorFlashTime(), 0);
    button("btnClear")->click();
    EXPECT_EQ(hints->cursorFlashTime(), platformBlink);

    // The second long text is still in the field when the window goes, so the blink must be
    // restored by its destruction and not by a change of text. No window is left after this.
    field("txtWords")->setText(QString(CursorBlink::kSteadyFrom, u'а'));
    window.reset();
    EXPECT_EQ(hints->cursorFlashTime(), platformBlink) << "the blink stays off after the window";
}

// Two ticks leave both players with an open recording, м on mp1 and а on mp, so that Stop has
// something to close on each.
TEST_F(WindowTest, StopDisablesTheTimerAndClosesBothPlayers)
{
    field("txtWords")->setText(QStringLiteral("мама"));
    button("btnSpeak")->click();
    window->tmrTimer();
    window->tmrTimer();
    button("btnStop")->click();
    EXPECT_FALSE(window->timer().enabled());
    // Both players, mp first.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"0 mp1 open sounds/м.wav", "0 mp1 play", "0 mp open sounds/а.wav",
                                                    "0 mp play", "0 mp close", "0 mp1 close"}));
    // Сказать again starts over from the first code.
    button("btnSpeak")->click();
    EXPECT_EQ(playToTheEnd(1), std::vector<std::string>{"sounds/м.wav"});
}

// A text of spaces is not empty: it is spoken as one pause.
TEST_F(WindowTest, SpacesAreATextToSpeak)
{
    // Stands before the click, so that an unwanted box would be closed and noted instead of
    // holding the test up.
    const BoxCloser boxes;
    field("txtWords")->setText(QStringLiteral("   "));
    button("btnSpeak")->click();
    QApplication::processEvents();
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join(u'|').toStdString();
    EXPECT_EQ(field("txtText")->text(), QStringLiteral("-"));
    EXPECT_TRUE(window->timer().enabled());
    window->tmrTimer();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"0 mp1 open sounds/-.wav", "0 mp1 play"}));
}

// Asking for a text does not touch the run: it goes on behind the box, and after it.
TEST_F(WindowTest, EmptyInputDuringARunLetsTheRunGoOn)
{
    field("txtWords")->setText(QStringLiteral("абв"));
    button("btnSpeak")->click();
    window->tmrTimer();
    field("txtWords")->clear();
    QString shown;
    // Set before the click because btnSpeak's click does not return while the box stands; the shot
    // is run by the box's own event loop.
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(openBoxes().size(), 1);
        shown = openBoxes().front()->text();
        // Opens б on mp, which the log below shows between а and в.
        window->tmrTimer(); // a tick while the box stands
        openBoxes().front()->accept();
    });
    button("btnSpeak")->click();
    EXPECT_EQ(shown, QStringLiteral("Введите текст !!!"));
    EXPECT_TRUE(window->timer().enabled());
    EXPECT_EQ(field("txtText")->text(), QStringLiteral("абв"));
    // The third code returns to mp1, which closes а before it opens в. As it is the last code, the
    // same tick also turns the timer off.
    window->tmrTimer();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"0 mp1 open sounds/а.wav", "0 mp1 play", "0 mp open sounds/б.wav",
                                                    "0 mp play", "0 mp1 close", "0 mp1 open sounds/в.wav",
                                                    "0 mp1 play"}));
    EXPECT_FALSE(window->timer().enabled());
}

// The window's own timer ticks every tick interval.
TEST_F(WindowTest, OwnTimerTicksEveryTickInterval)
{
    // With no timer passed in, the window makes its own and ticks from the event loop.
    makeWindow(nullptr);
    // Notes the interval set on each repeating QTimer that fires, not the time that passes between
    // ticks, so a slow machine does not change the result. A set is compared, so a second
    // repeating QTimer with another interval would fail the test.
    class Repeating : public QObject {
    public:
        std::set<std::chrono::milliseconds> intervals;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (const auto *timer = qobject_cast<QTimer *>(watched);
                timer && event->type() == QEvent::Timer && !timer->isSingleShot())
                intervals.insert(timer->intervalAsDuration());
            // Returning false lets the event through; otherwise the watched timers would not tick.
            return false;
        }
    } repeating;
    qApp->installEventFilter(&repeating);
    field("txtWords")->setText(QStringLiteral("аб"));
    button("btnSpeak")->click();
    // Two log lines are the open and the play of one tick.
    EXPECT_TRUE(waitUntil([&] { return log.lines.size() >= 2; }, 5000));
    qApp->removeEventFilter(&repeating);
    EXPECT_EQ(repeating.intervals, std::set<std::chrono::milliseconds>{playback::kTickInterval});
}

// txtText is filled beforehand so that a change to it would show. The icon starts as Critical for
// the same reason: NoIcon can only have come from the box.
TEST_F(WindowTest, EmptyInputAsksForTextAndChangesNothing)
{
    field("txtText")->setText(QStringLiteral("аб"));
    QString shown;
    QString title;
    QMessageBox::Icon icon = QMessageBox::Critical;
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(openBoxes().size(), 1);
        QMessageBox *box = openBoxes().front();
        shown = box->text();
        title = box->windowTitle();
        icon = box->icon();
        EXPECT_EQ(box->buttons().size(), 1);
        // QMessageBox lets Esc stand for its button when there is just one, hence the count above.
        pressKey(box, Qt::Key_Escape);
    });
    button("btnSpeak")->click();
    EXPECT_EQ(shown, QStringLiteral("Введите текст !!!"));
    EXPECT_EQ(title, QStringLiteral("Слогофон"));
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_TRUE(openBoxes().empty());
    EXPECT_EQ(field("txtText")->text(), QStringLiteral("аб"));
    EXPECT_FALSE(window->timer().enabled());
    EXPECT_TRUE(log.lines.empty());
}

// The fake timer is told to refuse. The run still counts as enabled and its sound string is
// written, so a tick that comes after all can play it.
TEST_F(WindowTest, RefusedTimerIsReportedAndLeavesTheRunWritten)
{
    makeWindow(std::make_unique<FakeTimer>(true));
    field("txtWords")->setText(QStringLiteral("мяч"));
    button("btnSpeak")->click();
    EXPECT_EQ(field("txtText")->text(), QStringLiteral("mач"));
    EXPECT_TRUE(window->timer().enabled());

    QString shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Set after the click, unlike for the empty input: this box does not hold up the click that
    // led to it.
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(openBoxes().size(), 1);
        shown = openBoxes().front()->text();
        icon = openBoxes().front()->icon();
        openBoxes().front()->accept();
    });
    // Waits for the text to be read and for the box to be gone, so the tick below comes with no
    // box standing.
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty() && openBoxes().empty(); }));
    EXPECT_EQ(shown, QStringLiteral("Not enough timers available."));
    EXPECT_EQ(icon, QMessageBox::Critical);    // The run is written: the next tick plays its first code.
    EXPECT_EQ(playToTheEnd(1), std::vector<std::string>{"sounds/m.wav"});
}

// A failing recording opens a box per code while the real timer goes on
// ticking behind the boxes.
TEST_F(WindowTest, TicksGoOnBehindStackedErrorBoxes)
{
    makeWindow(nullptr);
    missing = {"sounds/а.wav", "sounds/б.wav", "sounds/в.wav", "sounds/г.wav"};
    field("txtWords")->setText(QStringLiteral("абвг"));

    int mostBoxes = 0;
    bool windowBlocked = false;
    bool done = false;
    // Looks at the boxes every 50 ms from whichever event loop is running, so it works while boxes
    // stand. It closes them once the run has ended with four open; `boxes` is the list from before
    // the closing, so `done` is set on a later round. A fifth box would leave `done` false until
    // the wait runs out.
    QTimer watcher;
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const auto boxes = openBoxes();
        mostBoxes = std::max(mostBoxes, static_cast<int>(boxes.size()));
        windowBlocked = windowBlocked || QApplication::activeModalWidget() != nullptr;
        if (!window->timer().enabled() && boxes.size() == 4) {
            for (QMessageBox *box : boxes)
                box->accept();
        }
        if (!window->timer().enabled() && mostBoxes == 4 && boxes.empty())
            done = true;
    });
    watcher.start();
    button("btnSpeak")->click();
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));

    EXPECT_EQ(mostBoxes, 4);
    EXPECT_TRUE(windowBlocked);
    // A recording that is not found leaves one line, its failed open with no play after it, so
    // four codes make four lines.
    EXPECT_EQ(log.lines.size(), 4u) << "every code was tried while the boxes stood";
    // Time for a stray tick to open one more box.
    QTest::qWait(400);
    EXPECT_TRUE(openBoxes().empty()) << "no box after the last code";
}

// Started where there is no sounds/ (the repository's root, say), the window
// speaks with the installed voice, as slogofon-say does; a sounds/ here is
// taken whatever it lacks, and each code it lacks still gets its box.
TEST(window_sounds, WithoutSoundsHereTheInstalledVoiceSpeaks)
{
    // The 0 keeps a driver that the environment already names.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const TempFolder empty("no-sounds");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(empty.path());
    // Speaks `text` in a new window and returns whether the first code sounded and the texts of
    // the boxes. The recordings' folder is looked up anew on each call, so the second call sees
    // the sounds/ made between the two.
    const auto boxesOfARun = [](const QString &text) {
        auto output = std::make_shared<playback::DeviceOutput>();
        auto mp1 = std::make_unique<playback::LivePlayer>(output);
        // The window takes the player over, so a plain pointer is kept to ask it later; it holds
        // for as long as the window does. It is mp1 because the first code plays there.
        const playback::LivePlayer *first = mp1.get();
        TForm1 window(std::make_unique<playback::LivePlayer>(output), std::move(mp1), std::make_unique<FakeTimer>(),
                      playback::soundsHereOrInstalled().value_or(playback::kSoundsFolder));
        window.show();
        window.findChild<QLineEdit *>(QStringLiteral("txtWords"))->setText(text);
        window.findChild<QPushButton *>(QStringLiteral("btnSpeak"))->click();
        BoxCloser boxes;
        window.tmrTimer();
        // Read before the next tick, so the answer is about the first code.
        const bool firstSounds = first->sounding();
        // Ends because the run turns its timer off at its last code, whether or not that recording
        // opened.
        while (window.timer().enabled())
            window.tmrTimer();
        waitUntil([] { return openBoxes().empty(); });
        QApplication::processEvents();
        return std::make_pair(firstSounds, boxes.shown);
    };

    const auto [installedSounds, installedBoxes] = boxesOfARun(QStringLiteral("мама"));
    EXPECT_TRUE(installedSounds) << "the first code of the installed voice";
    EXPECT_TRUE(installedBoxes.empty()) << installedBoxes.join(u'|').toStdString();

    std::filesystem::create_directory(empty.path() / "sounds");
    // A tenth of a second of a constant level, 2205 samples at 22050 a second: enough for the
    // player to have something to sound.
    std::ofstream(empty.path() / "sounds" / "м.wav", std::ios::binary)
        << wav_fixture::pcm16Wav(std::vector<std::int16_t>(2205, 3000), 22050, 1);
    const auto [ownSounds, ownBoxes] = boxesOfARun(QStringLiteral("мама"));
    EXPECT_TRUE(ownSounds);
    // "мама" has four codes and the folder holds м alone, so а fails twice and gives two boxes;
    // the installed а must not be used in its place.
    ASSERT_EQ(ownBoxes.size(), 2) << ownBoxes.join(u'|').toStdString();
    const QString here = QString::fromStdString((empty.path() / "sounds").string());
    for (const QString &box : ownBoxes) {
        EXPECT_TRUE(box.contains(QStringLiteral("«а.wav»")) && box.contains(QStringLiteral("«%1»").arg(here)))
            << box.toStdString();
    }
    // Goes back before `empty` is destroyed at the end of the test, and so that later tests find
    // their relative paths where they expect them.
    std::filesystem::current_path(previous);
}

} // namespace
