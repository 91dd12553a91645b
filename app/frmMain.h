#pragma once

#include "cursor_blink.h"
#include "error_display.h"
#include "reading_mark.h"
#include "playback/scheduler.h"
#include "sound_string_field.h"
#include "words_field.h"

#include <QWidget>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The one window: the text field, the four buttons and the hidden field that
// holds the sound string. It owns the players, the timer and the scheduler; the
// handlers are thin and hand the work to the conversion and the schedule.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Without a timer of its own the window ticks every kTickInterval on a
    // Qt timer. The recordings are those of `soundsFolder`.
    TForm1(std::unique_ptr<playback::Player> mp, std::unique_ptr<playback::Player> mp1,
           std::unique_ptr<playback::Timer> tmr = nullptr,
           const std::filesystem::path &soundsFolder = playback::kSoundsFolder);
    ~TForm1() override;

    void btnSpeakClick();
    void btnStopClick();
    void btnClearClick();
    void btnExitClick();
    void tmrTimer();

    playback::Timer &timer() { return *tmr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    QList<QWidget *> keyboardControls();
    // The four buttons, in the order of the window's row.
    std::array<QPushButton *, 4> buttons() const { return {btnSpeak, btnStop, btnClear, btnExit}; }
    void connectHandlers();
    void showEnterTextMessage();
    bool handleKey(QKeyEvent *event);
    QPushButton *buttonWithAccelerator(const QKeyEvent *event) const;
    QPushButton *focusedButton() const;
    void markDefaultButton();

    // Runs one handler; what it throws is shown by the error display.
    template <typename Handler> void guarded(Handler handler);

    QLabel *Label1 = nullptr;
    WordsField *txtWords = nullptr;
    QPushButton *btnSpeak = nullptr;
    QPushButton *btnStop = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnExit = nullptr;
    SoundStringField *txtText = nullptr;

    std::unique_ptr<playback::Player> mp;
    std::unique_ptr<playback::Player> mp1;
    std::unique_ptr<playback::Timer> tmr;
    std::optional<playback::Scheduler> scheduler_; // reads txtText, so made after it
    std::optional<ReadingMark> readingMark_;        // draws in txtWords
    ErrorDisplay errors_;
    CursorBlink cursorBlink_;
    QMetaObject::Connection focusWatch_;
};
