#include "quit_on_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace record {

namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

// All a signal handler may reach: the pipe's end it writes the signal into.
int writeEnd = -1;

void onSignal(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

QuitOnSignals::QuitOnSignals()
{
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // then the signals end it as ever
    writeEnd = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(pipe_[0], &byte, 1) == 1) {
            if (received_ == 0) {
                received_ = byte;
                // exit(), not quit(): a window's close may not hold the end up.
                QCoreApplication::exit(128 + received_);
            }
        }
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

QuitOnSignals::~QuitOnSignals()
{
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    notifier_.reset();
    writeEnd = -1;
    for (const int end : pipe_)
        if (end >= 0)
            ::close(end);
}

} // namespace record
