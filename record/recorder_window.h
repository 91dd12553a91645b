#pragma once

#include "capture.h"
#include "take_session.h"
#include "voice_folder.h"

#include "russian_texts.h"

#include "playback/scheduler.h"

#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The recorder's window: the codes of the set in groups, what to say for each,
// whether it is recorded and how loud, the microphone's level, and the keys
// that drive it all (Space records, Enter accepts, arrows move). The work is
// done by the voice folder, the voice activity and the take pipeline.
class RecorderWindow : public QWidget {
    Q_OBJECT

public:
    // How Слогофон is started in a folder (tests watch it instead).
    using Launcher = std::function<bool(const std::filesystem::path &folder)>;

    RecorderWindow(std::filesystem::path defaultSounds, std::unique_ptr<record::Capture> capture,
                   std::unique_ptr<playback::Player> mp, std::unique_ptr<playback::Player> mp1,
                   std::unique_ptr<playback::Timer> tmr = nullptr, Launcher launcher = {});
    ~RecorderWindow() override;

    // Opens a voice folder; false, after telling the user why, when it cannot.
    bool openFolder(const std::filesystem::path &folder);

    void recordClick();   // Space
    void acceptClick();   // Enter
    void listenClick();
    void defaultClick();
    void allDefaultsClick();
    void tryClick();
    void startClick();
    void tmrTimer();

    playback::Timer &timer() { return *tmr; }

    // What the tests and the figures look at.
    const record::VoiceFolder *voiceFolder() const { return folder_ ? &*folder_ : nullptr; }
    std::string currentCode() const;
    bool listening() const { return session_ && session_->listening(); }
    bool hasPendingTake() const;
    // Milliseconds from the end of the take's sound to its being shown.
    double lastTakeLatency() const { return session_ ? session_->lastLatency() : 0; }

signals:
    // A voice folder has been opened: start-up remembers it for the next time.
    void folderOpened(const QString &folder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void connectHandlers();
    void fillList();
    void refreshRow(const std::string &code);
    void refreshControls();
    QString whatIsLeft() const;
    void sayWhatIsLeft();
    void selectCode(const std::string &code);
    void moveSelection(int step);
    void selectNextMissing();
    void stopListening();
    void listeningEnded();
    void hearMore();
    void takeHeard();
    void play(const std::filesystem::path &file);
    void say(const QString &status);
    void tell(const QString &message);
    void offerStart();
    bool handleKey(QKeyEvent *event);

    const RussianTexts russian_;
    std::filesystem::path defaultSounds_;
    std::unique_ptr<record::Capture> capture_;
    std::unique_ptr<playback::Player> mp;
    std::unique_ptr<playback::Player> mp1;
    std::unique_ptr<playback::Timer> tmr;
    Launcher launcher_;

    std::optional<record::VoiceFolder> folder_;
    std::optional<record::TakeSession> session_;
    voice::Rules rules_;
    std::u32string soundString_;
    std::optional<playback::Scheduler> scheduler_;

    QTimer hearing_;
    bool offeredStart_ = false;

    QLabel *lblFolder = nullptr;
    QPushButton *btnOpen = nullptr;
    QTreeWidget *lstCodes = nullptr;
    QLabel *lblLevel = nullptr;
    QProgressBar *barLevel = nullptr;
    QLabel *lblStatus = nullptr;
    QPushButton *btnRecord = nullptr;
    QPushButton *btnAccept = nullptr;
    QPushButton *btnListen = nullptr;
    QPushButton *btnDefault = nullptr;
    QPushButton *btnAllDefaults = nullptr;
    QLabel *lblTry = nullptr;
    QLineEdit *txtTry = nullptr;
    QPushButton *btnTry = nullptr;
    QPushButton *btnStart = nullptr;
};
