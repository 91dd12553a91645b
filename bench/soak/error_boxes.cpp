// 500 codes without recordings, on a timer of 1 ms instead of a tick: the
// window stacks 500 error boxes, each in the event loop of the one before.
// Prints the memory and stack before, with all boxes up and after closing
// them, twice over, and how long an event waits while they stand.
//
// Usage: error_boxes [CODES]   (default 500)

#include "fake_playback.h"
#include "frmMain.h"
#include "window_timer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include "process_status.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <malloc.h>

namespace {

using namespace std::chrono_literals;

// What the program holds on the heap, as against what the allocator keeps.
long heapKiB()
{
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

int openBoxes()
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(w) && w->isVisible())
            ++count;
    }
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Слогофон"));
    const int codes = argc > 1 ? std::atoi(argv[1]) : 500;

    OperationLog log;
    const std::set<std::string> missing = {"sounds/а.wav", "sounds/б.wav"};
    TForm1 *target = nullptr;
    TForm1 window(std::make_unique<FakePlayer>("mp", log, missing), std::make_unique<FakePlayer>("mp1", log, missing),
                  std::make_unique<WindowTimer>(1ms, [&target] { target->tmrTimer(); }));
    target = &window;
    window.show();
    QString text;
    for (int i = 0; i < codes / 2; ++i)
        text += QStringLiteral("аб");
    window.findChild<QLineEdit *>(QStringLiteral("txtWords"))->setText(text);
    QApplication::processEvents();

    int status = 0;
    for (int round = 1; round <= 2; ++round) {
        const long rssBefore = statusKiB("VmRSS");
        const long heapBefore = heapKiB();
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (done || openBoxes() < codes)
                return;
            done = true;
            const double stackedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            const long rssUp = statusKiB("VmRSS");
            const long heapUp = heapKiB();
            const long stackUp = statusKiB("VmStk");
            // How long a posted event waits behind the stack of boxes.
            QElapsedTimer wait;
            wait.start();
            double waitedMs = -1;
            QTimer::singleShot(0, [&] { waitedMs = static_cast<double>(wait.nsecsElapsed()) / 1e6; });
            while (waitedMs < 0)
                QApplication::processEvents();
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                    box->accept();
            }
            std::printf("error_boxes round %d: %d boxes up after %.0f ms; rss before %ld KiB, with the boxes %ld KiB "
                        "(%.1f KiB a box); heap in use %ld -> %ld KiB; stack %ld KiB; a posted event waited %.2f ms\n",
                        round, codes, stackedMs, rssBefore, rssUp,
                        static_cast<double>(rssUp - rssBefore) / codes, heapBefore, heapUp, stackUp, waitedMs);
        });
        watcher.start();
        window.findChild<QPushButton *>(QStringLiteral("btnSpeak"))->click();
        while (!done || openBoxes() > 0 || window.timer().enabled()) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (clock.elapsed() > 120000) {
                std::printf("error_boxes round %d: only %d boxes after 120 s\n", round, openBoxes());
                return 1;
            }
        }
        watcher.stop();
        for (int i = 0; i < 10; ++i) // deferred deletes and the screen catch up
            QApplication::processEvents();
        const long rssClosed = statusKiB("VmRSS");
        malloc_trim(0);
        std::printf("error_boxes round %d: all closed after %.0f ms; rss %ld KiB (%+ld KiB on the round), "
                    "%ld KiB once the allocator gave back what is free; heap in use %ld KiB (%+ld KiB)\n",
                    round, static_cast<double>(clock.nsecsElapsed()) / 1e6, rssClosed, rssClosed - rssBefore,
                    statusKiB("VmRSS"), heapKiB(), heapKiB() - heapBefore);
        if (static_cast<int>(log.lines.size()) != codes * round)
            status = 1;
    }
    std::printf("error_boxes: %zu codes tried, %s\n", log.lines.size(), status == 0 ? "each once" : "NOT each once");
    return status;
}
