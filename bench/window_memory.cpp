// The window's memory for a long text, beside a bare line edit given the
// same text: RSS at start, once the text is pasted, once it has been spoken
// for a second (the window only), and once it is cleared again.
//
// Usage: window_memory window|line_edit MEGABYTES TEXT_FILE [SOUNDS]
// Prints one line: "<kind> <MB> base <MiB> pasted <MiB> spoken <MiB> cleared <MiB>".
// Run by bench/window_memory, which gives it real text.

#include "frmMain.h"
#include "playback/device/device_output.h"
#include "playback/live_player.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (timer.elapsed() < ms);
}

// `megabytes` of the text's UTF-8, its lines joined by spaces, as a paste of it.
QString textOf(const std::string &file, double megabytes)
{
    std::ifstream in(file, std::ios::binary);
    std::string piece((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char &c : piece)
        c = c == '\n' ? ' ' : c;
    const auto wanted = static_cast<std::size_t>(megabytes * 1e6);
    std::string text;
    while (text.size() < wanted)
        text += piece;
    text.resize(wanted);
    return QString::fromUtf8(text);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const std::string kind = argv[1];
    const double megabytes = std::stod(argv[2]);
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> shown;
    QLineEdit *field = nullptr;
    TForm1 *window = nullptr;
    std::shared_ptr<playback::DeviceOutput> output;
    if (kind == "window") {
        output = std::make_shared<playback::DeviceOutput>();
        auto form = std::make_unique<TForm1>(std::make_unique<playback::LivePlayer>(output),
                                             std::make_unique<playback::LivePlayer>(output), nullptr,
                                             argc > 4 ? std::filesystem::path(argv[4]) : playback::kSoundsFolder);
        window = form.get();
        field = form->findChild<QLineEdit *>(QStringLiteral("txtWords"));
        shown = std::move(form);
    } else {
        auto edit = std::make_unique<QLineEdit>();
        edit->setMaxLength(std::numeric_limits<int>::max());
        field = edit.get();
        shown = std::move(edit);
    }
    shown->show();
    settle(300);
    const double base = residentMiB();
    {
        // Pasted by Ctrl+V, as a user does; the clipboard is another program's.
        QGuiApplication::clipboard()->setText(textOf(argv[3], megabytes));
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(field, &paste);
        QGuiApplication::clipboard()->clear();
    }
    settle(300);
    const double pasted = residentMiB();
    double spoken = pasted;
    if (window) {
        window->findChild<QPushButton *>(QStringLiteral("btnSpeak"))->click();
        settle(1000);
        spoken = residentMiB();
        window->findChild<QPushButton *>(QStringLiteral("btnStop"))->click();
        window->findChild<QPushButton *>(QStringLiteral("btnClear"))->click();
    } else {
        field->clear();
    }
    settle(500);
    const double cleared = residentMiB();
    std::cout << kind << ' ' << megabytes << " base " << base << " pasted " << pasted << " spoken " << spoken
              << " cleared " << cleared << std::endl;
    return 0;
}
