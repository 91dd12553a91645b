#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace record {

// The signals that end a program (kill, a closed terminal, Ctrl+C, the
// session's end) end the recorder's message loop instead, so that what it
// holds is put away (the takes' temporary folder) before it ends by the same
// signal, for its parent to see. One at a time, made after the application.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    QuitOnSignals();
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals &) = delete;
    QuitOnSignals &operator=(const QuitOnSignals &) = delete;

    // The signal that came, 0 while none did.
    int received() const { return received_; }

private:
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    int received_ = 0;
};

} // namespace record
