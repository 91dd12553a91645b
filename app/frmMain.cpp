#include "frmMain.h"

#include "freed_memory.h"
#include "long_text.h"
#include "spoken_text.h"
#include "messages/window_texts.h"
#include "russian_texts.h"
#include "window_accessibility.h"
#include "window_timer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>

#include <limits>

namespace {

std::unique_ptr<playback::Timer> tickingTimer(TForm1 *window)
{
    return std::make_unique<WindowTimer>(playback::kTickInterval, [window] { window->tmrTimer(); });
}

QPushButton *addButton(QWidget *window, const char *name, messages::Text text, QRect geometry)
{
    const QString caption = windowText(text);
    auto *button = new QPushButton(caption, window);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    // The window presses its buttons itself: Qt's own mnemonic would move the
    // focus to the button and press it late.
    button->setShortcut(QKeySequence());
    button->setAccessibleName(QString(caption).remove(u'&'));
    return button;
}

template <typename Field = QLineEdit>
Field *addField(QWidget *window, const char *name, messages::Text accessibleName, QRect geometry)
{
    auto *field = new Field(window);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(geometry);
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setAccessibleName(windowText(accessibleName));
    return field;
}

// The key of a Latin layout that lies where the accelerator lies on a Russian one.
char32_t latinKeyOf(char32_t accelerator)
{
    switch (accelerator) {
    case U'с': return U'c';
    case U'т': return U'n';
    case U'о': return U'j';
    case U'в': return U'd';
    default: return 0;
    }
}

char32_t acceleratorOf(const QPushButton *button)
{
    const QString caption = button->text();
    const qsizetype amp = caption.indexOf(u'&');
    return amp >= 0 && amp + 1 < caption.size() ? caption.at(amp + 1).toLower().unicode() : 0;
}

} // namespace

TForm1::TForm1(std::unique_ptr<playback::Player> mpPlayer, std::unique_ptr<playback::Player> mp1Player,
               std::unique_ptr<playback::Timer> timer, const std::filesystem::path &soundsFolder)
    : mp(std::move(mpPlayer)), mp1(std::move(mp1Player)), tmr(timer ? std::move(timer) : tickingTimer(this))
{
    announceMainWindowAsWindow();
    // Qt's own words (a field's context menu, a box's button) in Russian, as the window's.
    installQtRussian();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(windowText(messages::window::title));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(506, 88);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    createControls();
    scheduler_.emplace(*mp, *mp1, *tmr, txtText->soundString(), soundsFolder);
    readingMark_.emplace(*txtWords);
    connectHandlers();

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    txtWords->setFocus();
    markDefaultButton();
}

TForm1::~TForm1()
{
    // Tearing the window down hides it and moves the focus; what is left of it
    // by then must not be asked about keys or the default button.
    disconnect(focusWatch_);
    for (QWidget *w : keyboardControls())
        w->removeEventFilter(this);
}

void TForm1::createControls()
{
    Label1 = new QLabel(windowText(messages::window::label), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The label grows to fit its text, as the font here is wider than the
    // one its 73 x 13 box was measured in.
    Label1->setGeometry(8, 8, 73, 13);
    Label1->resize(Label1->size().expandedTo(Label1->sizeHint()));

    txtWords = addField<WordsField>(this, "txtWords", messages::window::wordsField, {8, 24, 489, 21});
    btnSpeak = addButton(this, "btnSpeak", messages::window::speakCaption, {8, 56, 105, 25});
    btnStop = addButton(this, "btnStop", messages::window::stopCaption, {120, 56, 113, 25});
    btnClear = addButton(this, "btnClear", messages::window::clearCaption, {240, 56, 89, 25});
    btnExit = addButton(this, "btnExit", messages::window::exitCaption, {336, 56, 163, 25});
    // Below the visible area, yet reachable by Tab.
    txtText = addField<SoundStringField>(this, "txtText", messages::window::soundStringField, {8, 88, 377, 21});
    Label1->setBuddy(txtWords);

    setTabOrder(txtWords, txtText);
    setTabOrder(txtText, btnSpeak);
    setTabOrder(btnSpeak, btnExit);
    setTabOrder(btnExit, btnClear);
    setTabOrder(btnClear, btnStop);
}

void TForm1::connectHandlers()
{
    connect(btnSpeak, &QPushButton::clicked, this, [this] { guarded([this] { btnSpeakClick(); }); });
    connect(btnStop, &QPushButton::clicked, this, [this] { guarded([this] { btnStopClick(); }); });
    connect(btnClear, &QPushButton::clicked, this, [this] { guarded([this] { btnClearClick(); }); });
    connect(btnExit, &QPushButton::clicked, this, [this] { guarded([this] { btnExitClick(); }); });
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this] { markDefaultButton(); });
    connect(txtWords, &QLineEdit::textChanged, this, [this](const QString &text) {
        cursorBlink_.followTextLength(text.size());
        readingMark_->end();
    });
    connect(txtText, &SoundStringField::edited, this, [this] { readingMark_->end(); });

    for (QWidget *w : keyboardControls())
        w->installEventFilter(this);
}

QList<QWidget *> TForm1::keyboardControls()
{
    QList<QWidget *> controls{this, txtWords, txtText};
    for (QPushButton *button : buttons())
        controls.append(button);
    return controls;
}

template <typename Handler> void TForm1::guarded(Handler handler)
{
    try {
        handler();
    } catch (const messages::Error &error) {
        errors_.show(error.message());
    } catch (const std::exception &error) {
        errors_.show(QString::fromUtf8(error.what()));
    }
}

void TForm1::btnSpeakClick()
{
    const QString text = txtWords->text();
    if (text.isEmpty()) {
        showEnterTextMessage();
        return;
    }
    // Letters pasted as a base and a combining mark sound as the letter;
    // the field keeps what was typed.
    if (text.size() < kLongText) {
        SpokenText spoken = spokenText(text);
        txtText->setSoundString(std::move(spoken.codes));
        readingMark_->startRun(std::move(spoken.letters));
    } else {
        // Each repaint of a field this long would make a tick late.
        readingMark_->end();
        txtText->setSoundString(soundsOf(text));
    }
    scheduler_->start();
}

void TForm1::btnStopClick()
{
    scheduler_->stop();
    readingMark_->end();
}

void TForm1::btnClearClick()
{
    // Set, not edited: an edit would keep the text in its undo history, a
    // step for each letter (ten times the text's own size).
    txtWords->setText(QString());
    returnFreedMemory();
}

void TForm1::btnExitClick()
{
    QApplication::quit();
}

void TForm1::tmrTimer()
{
    // The tick takes the code after playPos; the mark moves to it before a
    // box that the tick may open waits for the user.
    const std::int32_t position = scheduler_->playPos() + 1;
    guarded([this, position] {
        const auto markFollows =
            qScopeGuard([this, position] { readingMark_->followTick(position, !scheduler_->running()); });
        // Each sound starts at the time its tick was due, not when the tick came to run.
        scheduler_->tick(tmr->tickDue());
    });
}

void TForm1::showEnterTextMessage()
{
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                    windowText(messages::window::enterText), QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

bool TForm1::handleKey(QKeyEvent *event)
{
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    QPushButton *focused = focusedButton();

    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (held == Qt::NoModifier)
            (focused ? focused : btnSpeak)->click();
        return true; // with a modifier, Enter presses nothing
    case Qt::Key_Escape:
        if (held == Qt::NoModifier)
            btnExit->click();
        return true;
    default:
        break;
    }

    QPushButton *button = buttonWithAccelerator(event);
    if (!button)
        return false;
    const bool withAlt = (held & ~Qt::ShiftModifier) == Qt::AltModifier;
    // Alone, the letter is an accelerator only on a button; in a field it is typed.
    const bool alone = (held & ~Qt::ShiftModifier) == Qt::NoModifier && focused;
    if (!withAlt && !alone)
        return false;
    button->click();
    return true;
}

QPushButton *TForm1::buttonWithAccelerator(const QKeyEvent *event) const
{
    const int key = event->key();
    if (key <= 0 || key > 0xFFFF)
        return nullptr;
    const char32_t pressed = QChar(static_cast<char16_t>(key)).toLower().unicode();
    for (QPushButton *button : buttons()) {
        const char32_t accelerator = acceleratorOf(button);
        if (pressed == accelerator || pressed == latinKeyOf(accelerator))
            return button;
    }
    return nullptr;
}

QPushButton *TForm1::focusedButton() const
{
    QWidget *focus = QApplication::focusWidget();
    for (QPushButton *button : buttons()) {
        if (focus == button)
            return button;
    }
    return nullptr;
}

void TForm1::markDefaultButton()
{
    const QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() != this)
        return; // a message box has the focus
    QPushButton *pressedByEnter = focusedButton();
    if (!pressedByEnter)
        pressedByEnter = btnSpeak;
    for (QPushButton *button : buttons())
        button->setDefault(button == pressedByEnter);
}
