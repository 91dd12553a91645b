/*
 * Runs the recorder's window: a voice folder is opened, its codes are listed by group, and each is
 * said, heard back and accepted, or filled from the default set. A timer polls the take session
 * while the microphone is open; a finished take waits as pending until it is accepted into the
 * folder, after which the selection moves to the next missing code. Handlers change the folder or
 * session first and then refresh rows, controls and the status line, since the controls are
 * derived from that state. One player serves both the takes and the scheduler that speaks tried
 * words, so the scheduler is stopped before a take is played. Opening a folder comes before all
 * else: without one the list is empty and most handlers return at once.
 */
#include "recorder_window.h"

#include "messages/record_texts.h"
#include "russian_texts.h"

#include "atomic_file.h"
#include "convert/sound_string.h"
#include "playback/playback_error.h"
#include "playback/scheduler.h"
#include "window_timer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Where a row keeps its code. The visible text is `shown`, which may differ from the code, so rows
// are looked up by this role.
constexpr int kCodeRole = Qt::UserRole;
// The meter's lower end, and its reading whenever nothing is being heard.
constexpr int kMeterFloorDb = -60;
constexpr auto kHearEvery = 20ms;
// The status line's height: the longest message of the table, a path in it, fits.
constexpr int kStatusLines = 3;

// In the order of the header labels set in createControls().
enum Column { columnCode, columnPrompt, columnState, columnLevel };

QString text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// The caption's "&" marks the shortcut letter; it is taken out of the accessible name so that a
// screen reader does not meet it.
QPushButton *addButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(QString(caption).remove(u'&'));
    // Space and Enter belong to the recorder wherever the focus is.
    button->setAutoDefault(false);
    return button;
}

// What the prompt column says. A code written from the default set has nothing to be said, so a
// note replaces its prompt; a sameAs code keeps the prompt and has the note added after it.
QString promptOf(const record::CodeInfo &info)
{
    switch (info.source) {
    case record::Source::fromDefault: return windowText(messages::record::writtenAlone);
    case record::Source::sameAs: return text(info.prompt) + windowText(messages::record::sameAsWritten);
    case record::Source::take:
    case record::Source::takeOrDefault: break;
    }
    return text(info.prompt);
}

} // namespace

// A null `timer` gets a WindowTimer that calls tmrTimer(), which does nothing until a folder has
// made a scheduler. The controls are created before connectHandlers(), because that connects them
// and puts the key filter on the children that exist by then.
RecorderWindow::RecorderWindow(fs::path defaultSounds, std::unique_ptr<record::Capture> capture,
                               std::unique_ptr<playback::Player> mpPlayer, std::unique_ptr<playback::Player> mp1Player,
                               std::unique_ptr<playback::Timer> timer, Launcher launcher)
    : defaultSounds_(std::move(defaultSounds)), capture_(std::move(capture)), mp(std::move(mpPlayer)),
      mp1(std::move(mp1Player)),
      tmr(timer ? std::move(timer) : std::make_unique<WindowTimer>(playback::kTickInterval, [this] { tmrTimer(); })),
      launcher_(std::move(launcher)), rules_(record::rulesFor(defaultSounds_))
{
    // Qt's own words (the folder dialog, a field's context menu) in Russian, as the window's.
    installQtRussian();
    setObjectName(QStringLiteral("RecorderWindow"));
    setWindowTitle(windowText(messages::record::title));
    hearing_.setInterval(kHearEvery);
    createControls();
    connectHandlers();
    refreshControls();
    say(windowText(messages::record::openFolderHint));
}

// The child widgets are destroyed by the base class, after this class's members are gone. Without
// the filters removed here, an event on a child in that time could still be sent to this object.
RecorderWindow::~RecorderWindow()
{
    stopListening();
    removeEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->removeEventFilter(this);
}

void RecorderWindow::createControls()
{
    lblFolder = new QLabel(windowText(messages::record::noFolder), this);
    lblFolder->setObjectName(QStringLiteral("lblFolder"));
    lblFolder->setAccessibleName(windowText(messages::record::folderField));
    btnOpen = addButton(this, "btnOpen", windowText(messages::record::openCaption));
    btnOpen->setShortcut(QKeySequence::Open);
    auto *quit = new QAction(this);
    quit->setShortcut(QKeySequence::Quit);
    // The shortcut goes through close(), so closeEvent() stops the microphone and the playback as
    // it does for the window's own close button.
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);

    lstCodes = new QTreeWidget(this);
    lstCodes->setObjectName(QStringLiteral("lstCodes"));
    lstCodes->setAccessibleName(windowText(messages::record::codeList));
    lstCodes->setHeaderLabels(
        {windowText(messages::record::columnCode), windowText(messages::record::columnPrompt), windowText(messages::record::columnState), windowText(messages::record::columnLevel)});
    lstCodes->setRootIsDecorated(true);
    lstCodes->setUniformRowHeights(true);
    lstCodes->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lstCodes->setMinimumSize(560, 360);

    lblLevel = new QLabel(windowText(messages::record::micLabel), this);
    barLevel = new QProgressBar(this);
    barLevel->setObjectName(QStringLiteral("barLevel"));
    barLevel->setAccessibleName(windowText(messages::record::micLevel));
    barLevel->setRange(kMeterFloorDb, 0);
    barLevel->setValue(kMeterFloorDb);
    barLevel->setFormat(windowText(messages::record::meterFormat));
    lblLevel->setBuddy(barLevel);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAccessibleName(windowText(messages::record::statusLine));
    lblStatus->setWordWrap(true);
    // A line of its own height whatever it says: a longer message must not
    // push the meter over the list, nor the list grow when it is short.
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Three lines of text and the label's margin above and below.
    lblStatus->setFixedHeight(kStatusLines * lblStatus->fontMetrics().lineSpacing() + 2 * lblStatus->margin());

    btnRecord = addButton(this, "btnRecord", windowText(messages::record::recordCaption));
    btnAccept = addButton(this, "btnAccept", windowText(messages::record::acceptCaption));
    btnListen = addButton(this, "btnListen", windowText(messages::record::listenCaption));
    btnDefault = addButton(this, "btnDefault", windowText(messages::record::defaultCaption));
    btnAllDefaults = addButton(this, "btnAllDefaults", windowText(messages::record::allDefaultsCaption));

    lblTry = new QLabel(windowText(messages::record::tryLabel), this);
    txtTry = new QLineEdit(this);
    txtTry->setObjectName(QStringLiteral("txtTry"));
    txtTry->setAccessibleName(windowText(messages::record::tryField));
    lblTry->setBuddy(txtTry);
    btnTry = addButton(this, "btnTry", windowText(messages::record::tryCaption));
    btnStart = addButton(this, "btnStart", windowText(messages::record::startCaption));

    auto *top = new QHBoxLayout;
    top->addWidget(lblFolder, 1);
    top->addWidget(btnOpen);
    auto *meter = new QHBoxLayout;
    meter->addWidget(lblLevel);
    meter->addWidget(barLevel, 1);
    auto *takes = new QHBoxLayout;
    for (QPushButton *b : {btnRecord, btnAccept, btnListen, btnDefault, btnAllDefaults})
        takes->addWidget(b);
    auto *trying = new QHBoxLayout;
    trying->addWidget(lblTry);
    trying->addWidget(txtTry, 1);
    trying->addWidget(btnTry);
    trying->addStretch();
    trying->addWidget(btnStart);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lstCodes, 1);
    layout->addLayout(meter);
    layout->addWidget(lblStatus);
    layout->addLayout(takes);
    layout->addLayout(trying);

    // The keyboard order follows the work: the list, the take's buttons, the trial word, the
    // start, and the folder button last.
    setTabOrder(lstCodes, btnRecord);
    setTabOrder(btnRecord, btnAccept);
    setTabOrder(btnAccept, btnListen);
    setTabOrder(btnListen, btnDefault);
    setTabOrder(btnDefault, btnAllDefaults);
    setTabOrder(btnAllDefaults, txtTry);
    setTabOrder(txtTry, btnTry);
    setTabOrder(btnTry, btnStart);
    setTabOrder(btnStart, btnOpen);
    lstCodes->setFocus();
}

void RecorderWindow::connectHandlers()
{
    connect(btnOpen, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, windowText(messages::record::chooseFolder));
        if (!chosen.isEmpty())
            openFolder(chosen.toStdString());
    });
    connect(btnRecord, &QPushButton::clicked, this, &RecorderWindow::recordClick);
    connect(btnAccept, &QPushButton::clicked, this, &RecorderWindow::acceptClick);
    connect(btnListen, &QPushButton::clicked, this, &RecorderWindow::listenClick);
    connect(btnDefault, &QPushButton::clicked, this, &RecorderWindow::defaultClick);
    connect(btnAllDefaults, &QPushButton::clicked, this, &RecorderWindow::allDefaultsClick);
    connect(btnTry, &QPushButton::clicked, this, &RecorderWindow::tryClick);
    connect(btnStart, &QPushButton::clicked, this, &RecorderWindow::startClick);
    connect(&hearing_, &QTimer::timeout, this, &RecorderWindow::hearMore);
    // A take belongs to the code that was current when recording began, so moving to another row
    // ends the listening. Every selection made by the program passes through here too.
    connect(lstCodes, &QTreeWidget::currentItemChanged, this, [this] {
        stopListening();
        refreshControls();
    });
    // The filter must sit on each widget, as a key press goes first to the one with the focus.
    // Widgets created after this loop are not covered.
    installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

// Makes `folder` the one worked on, and returns false with no folder open when that fails. The
// previous folder is given up before the new one is tried, so a failure does not return to it.
bool RecorderWindow::openFolder(const fs::path &folder)
{
    stopListening();
    if (scheduler_)
        scheduler_->stop();
    try {
        // emplace() destroys the old value before it builds the new one. The session is made after
        // the folder, so a folder that cannot be opened never reaches it.
        folder_.emplace(folder, defaultSounds_);
        session_.emplace(*capture_, rules_);
    } catch (const messages::Error &e) {
        folder_.reset();
        tell(russian_(e.message()));
        fillList();
        return false;
    } catch (const std::exception &e) {
        folder_.reset();
        tell(text(e.what()));
        fillList();
        return false;
    }
    // Bound to the new folder's sounds, hence made again for each folder. tryClick() writes its
    // word into soundString_ before it starts this.
    scheduler_.emplace(*mp, *mp1, *tmr, soundString_, folder_->soundsFolder());
    offeredStart_ = folder_->complete(); // a finished voice needs no offer on opening
    lblFolder->setText(windowText(messages::record::folderShown) + QString::fromStdString(folder_->folder().string()));
    fillList();
    lstCodes->setCurrentItem(nullptr); // from the top of the list
    selectNextMissing();
    emit folderOpened(QString::fromStdString(folder_->folder().string()));
    sayWhatIsLeft();
    return true;
}

// Builds the tree from the folder's codes, with one heading for each run of codes of the same
// group. The codes must therefore come group by group: a group that came back later would get a
// second heading.
void RecorderWindow::fillList()
{
    lstCodes->clear();
    if (!folder_)
        return;
    // What is written without asking is there to see, not in the way: a
    // group with nothing to say starts folded.
    std::set<record::Group> said;
    // A pass of its own, because a heading is folded or unfolded when it is created, before its
    // codes have been looked at.
    for (const record::CodeInfo &info : folder_->codes()) {
        if (info.source == record::Source::take || info.source == record::Source::takeOrDefault)
            said.insert(info.group);
    }
    std::optional<record::Group> group;
    QTreeWidgetItem *parent = nullptr;
    for (const record::CodeInfo &info : folder_->codes()) {
        if (group != info.group) {
            group = info.group;
            parent = new QTreeWidgetItem(lstCodes, {text(record::groupTitle(info.group))});
            // Enabled but not selectable: a heading can be folded and unfolded, yet is not a row
            // to record.
            parent->setFlags(Qt::ItemIsEnabled);
            parent->setExpanded(said.count(info.group) != 0);
        }
        auto *item = new QTreeWidgetItem(parent, {text(info.shown), promptOf(info)});
        item->setData(columnCode, kCodeRole, text(info.code));
        refreshRow(info.code);
    }
}

// Sums up the missing codes in words; a folder must be open.
QString RecorderWindow::whatIsLeft() const
{
    // What only the user can say, and what the default set can give instead:
    // the two add up to what is left.
    std::size_t toSay = 0, canTake = 0;
    for (const std::string &code : folder_->missing()) {
        // Codes of the other sources are added to neither count, since the user has nothing to do
        // for them. Each comparison adds 1 or 0.
        const record::Source source = folder_->find(code)->source;
        toSay += source == record::Source::take;
        canTake += source == record::Source::takeOrDefault;
    }
    if (toSay + canTake == 0)
        return windowText(messages::record::allRecorded);
    if (canTake == 0)
        return windowText(messages::record::leftToSay).arg(toSay);
    // arg() fills the lowest-numbered place first, so the total goes there. With three codes to
    // say and two words the default set has, the numbers are 5, 3 and 2.
    return windowText(messages::record::leftToRecord).arg(toSay + canTake).arg(toSay).arg(canTake);
}

void RecorderWindow::sayWhatIsLeft()
{
    say(whatIsLeft());
}

// Brings the state and level columns of one code up to date; a folder must be open. It walks the
// whole tree for the row and stops at the first match.
void RecorderWindow::refreshRow(const std::string &code)
{
    const QString wanted = text(code);
    for (QTreeWidgetItemIterator it(lstCodes); *it; ++it) {
        QTreeWidgetItem *item = *it;
        // Headings carry no code, and their missing data reads as an empty string. Without the
        // parent test a heading would be taken for the row of the code "".
        if (item->parent() == nullptr || item->data(columnCode, kCodeRole).toString() != wanted)
            continue;
        // The saved recording and the pending take are told separately: a code may be recorded
        // already and have a newer take waiting beside it.
        QString state = folder_->recorded(code) ? windowText(messages::record::yes) : windowText(messages::record::no);
        if (session_ && session_->pending().of(code))
            state += windowText(messages::record::newTake);
        item->setText(columnState, state);
        const std::optional<double> level = folder_->level(code);
        // One decimal, with the decimal sign of the default locale; a code without a level gets an
        // empty cell.
        item->setText(columnLevel,
                      level ? windowText(messages::record::levelShown).arg(QLocale().toString(*level, 'f', 1)) : QString());
        return;
    }
}

// The chosen row's code, or an empty string when no row or only a heading is current.
std::string RecorderWindow::currentCode() const
{
    const QTreeWidgetItem *item = lstCodes->currentItem();
    if (!item || !item->parent())
        return {};
    return item->data(columnCode, kCodeRole).toString().toStdString();
}

bool RecorderWindow::hasPendingTake() const
{
    const std::string code = currentCode();
    return session_ && !code.empty() && session_->pending().of(code).has_value();
}

// Works out every button from the folder, the session and the current row, and keeps nothing of
// its own. Call it after any change to one of these.
void RecorderWindow::refreshControls()
{
    // Null without a folder or a known code, and then the buttons that act on one code are all
    // disabled.
    const record::CodeInfo *info = folder_ ? folder_->find(currentCode()) : nullptr;
    const bool recordable =
        info && (info->source == record::Source::take || info->source == record::Source::takeOrDefault);
    btnRecord->setEnabled(recordable);
    // One button both starts and stops, as recordClick() does.
    btnRecord->setText(listening() ? windowText(messages::record::stopCaption) : windowText(messages::record::recordCaption));
    btnAccept->setEnabled(hasPendingTake());
    btnListen->setEnabled(info != nullptr);
    btnDefault->setEnabled(info && info->source == record::Source::takeOrDefault);
    btnAllDefaults->setEnabled(folder_.has_value());
    txtTry->setEnabled(folder_.has_value());
    btnTry->setEnabled(folder_.has_value());
    btnStart->setEnabled(folder_ && folder_->complete());
}

// Makes the code's row current, which runs the currentItemChanged handler: listening stops and the
// controls are refreshed. An unknown code leaves the selection as it is.
void RecorderWindow::selectCode(const std::string &code)
{
    const QString wanted = text(code);
    for (QTreeWidgetItemIterator it(lstCodes); *it; ++it) {
        if ((*it)->parent() && (*it)->data(columnCode, kCodeRole).toString() == wanted) {
            lstCodes->setCurrentItem(*it);
            lstCodes->scrollToItem(*it);
            return;
        }
    }
}

// Moves one row down for a positive `step`, otherwise up. With no current row it goes to the first
// missing code instead.
void RecorderWindow::moveSelection(int step)
{
    QTreeWidgetItem *item = lstCodes->currentItem();
    if (!item) {
        selectNextMissing();
        return;
    }
    // itemBelow() and itemAbove() follow what is visible, so the rows of folded groups are passed
    // over, and the loop steps over the headings. At either end of the list the item becomes null
    // and the selection stays.
    do {
        item = step > 0 ? lstCodes->itemBelow(item) : lstCodes->itemAbove(item);
    } while (item && !item->parent());
    if (item)
        lstCodes->setCurrentItem(item);
}

// Chooses the next code that the user can give and that has no recording yet. The search begins
// with the current row itself, so a row still to be said stays chosen, while one just accepted is
// left behind.
void RecorderWindow::selectNextMissing()
{
    if (!folder_)
        return;
    const std::vector<std::string> missing = folder_->missing();
    if (missing.empty())
        return;
    // The current code or the next one to say after it, round to the start.
    const std::string current = currentCode();
    const auto &codes = folder_->codes();
    // No row chosen is not the code "" (the file ".wav").
    const auto at = lstCodes->currentItem() && lstCodes->currentItem()->parent()
                        ? std::find_if(codes.begin(), codes.end(), [&](const record::CodeInfo &c) { return c.code == current; })
                        : codes.end();
    // The place to search from, -1 when no row is chosen.
    const std::ptrdiff_t from = at == codes.end() ? -1 : at - codes.begin();
    const auto count = std::ptrdiff_t(codes.size());
    // With five codes and the fourth chosen (from = 3) the indexes tried are 3, 4, 0, 1, 2, 3.
    // With none chosen, i runs from 1 to 5 and gives 0 to 4; starting at 0 would give -1 % 5 = -1,
    // which is no index at all.
    for (std::ptrdiff_t i = from < 0 ? 1 : 0; i <= count; ++i) {
        const record::CodeInfo &candidate = codes[std::size_t((from + i) % count)];
        // Codes written from the default set or from another code are not stopped at, as there is
        // nothing to say for them.
        const bool said = candidate.source == record::Source::take || candidate.source == record::Source::takeOrDefault;
        if (said && !folder_->recorded(candidate.code)) {
            selectCode(candidate.code);
            return;
        }
    }
}

// Starts listening for the current code, or stops when already listening. A take stopped by hand
// is given up; a take is finished only through hearMore().
void RecorderWindow::recordClick()
{
    if (listening()) {
        stopListening();
        say(windowText(messages::record::listeningStopped));
        return;
    }
    // Asked again although the button is disabled for such codes: the Space key calls this
    // directly, whatever the button's state.
    const record::CodeInfo *info = folder_ ? folder_->find(currentCode()) : nullptr;
    if (!info || !(info->source == record::Source::take || info->source == record::Source::takeOrDefault))
        return;
    // Both the tried word and a take being played are silenced before the microphone opens, so
    // that the recording does not pick them up.
    if (scheduler_)
        scheduler_->stop();
    mp->close();
    try {
        session_->start(*info);
    } catch (const record::CaptureError &e) {
        // The polling timer has not been started yet, so there is nothing to undo here.
        tell(windowText(messages::record::noMicrophone).arg(russian_(e.message())));
        return;
    }
    hearing_.start();
    // «Говорите» waits for the microphone: a stream just opened may send
    // nothing for a while.
    say(windowText(messages::record::micStarting));
    refreshControls();
}

// Ends the session from outside, without a take. It does nothing when not listening, so other
// handlers call it without asking first.
void RecorderWindow::stopListening()
{
    if (!listening())
        return;
    session_->stop();
    listeningEnded();
}

// The window's side of the end of listening, shared by stopListening() and by hearMore(), where
// the session has ended by itself. The caption goes back from stop to record here.
void RecorderWindow::listeningEnded()
{
    hearing_.stop();
    barLevel->setValue(kMeterFloorDb);
    refreshControls();
}

// Polls the session once for each tick of hearing_. The first two answers leave the microphone
// open; the other four end the listening.
void RecorderWindow::hearMore()
{
    if (!listening())
        return;
    const record::TakeSession::Heard heard = session_->hear();
    // Rounded to a whole number and held within the meter's range: a level of -72.4 becomes -72
    // and shows as -60, and 0.6 becomes 1 and shows as 0.
    barLevel->setValue(std::clamp(int(std::lround(session_->level())), kMeterFloorDb, 0));
    switch (heard) {
    case record::TakeSession::Heard::nothing:
        return;
    case record::TakeSession::Heard::roomKnown:
        say(windowText(messages::record::speakNow).arg(text(folder_->find(session_->code())->prompt)));
        return;
    case record::TakeSession::Heard::stalled:
        // Before tell(), whose box runs an event loop of its own: with the timer still going, its
        // ticks would come in here again while the box is open.
        listeningEnded();
        tell(windowText(messages::record::noMicrophone).arg(windowText(messages::record::inputStopped)));
        return;
    case record::TakeSession::Heard::onlySilence:
        listeningEnded();
        tell(windowText(messages::record::onlySilence));
        return;
    case record::TakeSession::Heard::refused:
        listeningEnded();
        // A refused take is told in the status line alone, so the user can press Space again
        // without closing a box first.
        say(russian_(session_->refusal()));
        return;
    case record::TakeSession::Heard::take:
        // The timer is stopped before the take is played back.
        listeningEnded();
        takeHeard();
        return;
    }
}

// Marks the row as having a new take and plays it at once, so the user can judge it before
// accepting. Called only after the session has answered Heard::take, since the pending take is
// used without a test.
void RecorderWindow::takeHeard()
{
    const std::string &code = session_->code();
    refreshRow(code);
    refreshControls();
    say(windowText(messages::record::takeReady));
    play(*session_->pending().of(code));
}

// Saves the pending take of the current code into the folder and goes on to the next missing one.
// Enter calls this directly, so the checks do not rely on the button being disabled.
void RecorderWindow::acceptClick()
{
    const std::string code = currentCode();
    if (!folder_ || !session_ || !session_->pending().of(code))
        return;
    try {
        // When writing fails the take stays pending, so the user can accept it again once the
        // cause is gone.
        folder_->accept(code, *session_->pending().of(code));
    } catch (const record::WriteError &e) {
        tell(windowText(messages::record::cannotWrite).arg(russian_(e.message())));
        return;
    }
    session_->pending().drop(code);
    // All rows and not just this one, because codes with Source::sameAs sound with the recording
    // of another code.
    for (const record::CodeInfo &info : folder_->codes())
        refreshRow(info.code);
    selectNextMissing();
    refreshControls();
    sayWhatIsLeft();
    // Last, since it may open a box: the list and the controls behind it already show the new
    // state.
    offerStart();
}

// A pending take comes before the saved recording, so what is heard is what accepting would save.
void RecorderWindow::listenClick()
{
    const std::string code = currentCode();
    if (!folder_ || code.empty())
        return;
    // Not yet recorded, the default set's recording tells what to say.
    if (session_ && session_->pending().of(code))
        play(*session_->pending().of(code));
    else if (folder_->recorded(code))
        play(folder_->fileOf(code));
    else
        play(folder_->defaultFileOf(code));
}

// Takes the default set's recording for the current word. Other sources are turned away, as only
// takeOrDefault codes may be filled this way.
void RecorderWindow::defaultClick()
{
    const record::CodeInfo *info = folder_ ? folder_->find(currentCode()) : nullptr;
    if (!info || info->source != record::Source::takeOrDefault)
        return;
    try {
        folder_->takeDefault(info->code);
    } catch (const record::WriteError &e) {
        tell(windowText(messages::record::cannotWrite).arg(russian_(e.message())));
        return;
    }
    refreshRow(info->code);
    selectNextMissing();
    refreshControls();
    sayWhatIsLeft();
    offerStart();
}

// Fills every word still missing from the default set. Words that have a recording are skipped, so
// what the user has said is not replaced.
void RecorderWindow::allDefaultsClick()
{
    if (!folder_)
        return;
    std::size_t taken = 0;
    try {
        for (const record::CodeInfo &info : folder_->codes()) {
            if (info.source == record::Source::takeOrDefault && !folder_->recorded(info.code)) {
                folder_->takeDefault(info.code);
                refreshRow(info.code);
                ++taken;
            }
        }
    } catch (const record::WriteError &e) {
        // The first failure ends the loop, but the steps below still run: the words taken before
        // it are in the folder and are counted in the status line.
        tell(windowText(messages::record::cannotWrite).arg(russian_(e.message())));
    }
    selectNextMissing();
    refreshControls();
    say(windowText(messages::record::takenFromDefault).arg(taken) + u' ' + whatIsLeft());
    offerStart();
}

// Speaks the typed word with the sounds recorded so far. Converting and starting are all that
// happens here; tmrTimer() carries the playback on.
void RecorderWindow::tryClick()
{
    if (!scheduler_)
        return;
    const QString word = txtTry->text();
    if (word.isEmpty()) {
        say(windowText(messages::record::typeAWord));
        return;
    }
    // The microphone must not be open while the word sounds.
    stopListening();
    soundString_ = convert::toSoundString(word.toStdU32String());
    try {
        scheduler_->start();
    } catch (const messages::Error &e) {
        say(russian_(e.message()));
    } catch (const std::exception &e) {
        say(text(e.what()));
    }
}

void RecorderWindow::tmrTimer()
{
    if (!scheduler_)
        return;
    try {
        // A tried word keeps the grid of its ticks, as in Слогофон.
        scheduler_->tick(tmr->tickDue());
    } catch (const playback::PlaybackError &e) {
        // Only the status line: a box opened here would run its own event loop from inside a tick.
        say(windowText(messages::record::notSounding).arg(russian_(e.message())));
    }
}

// Starts the main program on the open folder. Without a launcher this counts as a failed start,
// and the user is told so.
void RecorderWindow::startClick()
{
    if (!folder_ || !folder_->complete())
        return;
    const bool started = launcher_ ? launcher_(folder_->folder()) : false;
    if (!started)
        tell(windowText(messages::record::cannotStart));
}

// Offers to start the program once the set becomes complete, at most once for each opened folder.
// openFolder() sets the flag beforehand for a voice that is complete already.
void RecorderWindow::offerStart()
{
    if (offeredStart_ || !folder_ || !folder_->complete())
        return;
    // Set before the box opens, so that nothing handled while it is up can bring a second offer.
    offeredStart_ = true;
    say(windowText(messages::record::setComplete));
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    windowText(messages::record::offerStart),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Only the captions change; the buttons stay the standard Yes and No, so the result of exec()
    // is compared as usual.
    box.button(QMessageBox::Yes)->setText(windowText(messages::record::startNow));
    box.button(QMessageBox::No)->setText(windowText(messages::record::notNow));
    if (box.exec() == QMessageBox::Yes)
        startClick();
}

void RecorderWindow::play(const fs::path &file)
{
    // The scheduler plays through `mp` as well, and a tick of a word still running would disturb
    // the file opened below.
    if (scheduler_)
        scheduler_->stop();
    mp->close();
    // A run of its own: a take recorded again since is heard as it is now.
    const playback::SoundFile take{file.parent_path(), file.filename().string()};
    mp->prepare({take});
    mp->setFileName(take);
    try {
        mp->open();
        mp->play();
    } catch (const playback::PlaybackError &e) {
        say(windowText(messages::record::notSounding).arg(russian_(e.message())));
    }
}

void RecorderWindow::say(const QString &status)
{
    lblStatus->setText(status);
}

// Says the message and shows it in a box as well; the status line still has it after the box is
// closed. It returns only when the user has answered, so callers put the window's state in order
// first.
void RecorderWindow::tell(const QString &message)
{
    say(message);
    QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    box.exec();
}

// The close is accepted without a question, even when takes are still pending.
void RecorderWindow::closeEvent(QCloseEvent *event)
{
    stopListening();
    if (scheduler_)
        scheduler_->stop();
    event->accept();
}

// Sees each key press before the widget it is meant for. Returning true keeps the key from that
// widget, so Space on a focused button does not also click it.
bool RecorderWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Carries out the recorder's keys and returns whether the key was used up. What it leaves goes on
// to the widget and to Qt's shortcuts.
bool RecorderWindow::handleKey(QKeyEvent *event)
{
    // KeypadModifier is not in this mask, so Enter on the keypad counts as pressed without a
    // modifier. Combinations such as Ctrl+O are left alone.
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::NoModifier && held != Qt::KeypadModifier)
        return false;
    // In the trial field Space and the arrows belong to the text, and Enter speaks the word
    // instead of accepting a take.
    const bool typing = QApplication::focusWidget() == txtTry;
    switch (event->key()) {
    case Qt::Key_Space:
        if (typing)
            return false;
        recordClick();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (typing)
            tryClick();
        else
            acceptClick();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (typing)
            return false;
        moveSelection(event->key() == Qt::Key_Down ? 1 : -1);
        return true;
    case Qt::Key_Escape:
        // Escape is used up only while listening; at other times it keeps its usual meaning.
        if (listening()) {
            stopListening();
            say(windowText(messages::record::listeningStopped));
            return true;
        }
        return false;
    default:
        return false;
    }
}
